// MonitorRecord: one monitor of the process-wide table: a re-entrant lock
// with the two events that wake its waiters. The table binds a record to an
// object while threads use that object's monitor; the operations below are
// called by the thread that holds the lock, except Enter.
#ifndef FOUNDATION_THREAD_MONITOR_RECORD_H_
#define FOUNDATION_THREAD_MONITOR_RECORD_H_

#include <cstdint>

#include "foundation/base/type.h"
#include "foundation/thread/critical_section.h"

namespace rzfoundation {
namespace thread {

class MonitorRecord {
 public:
  // A free record. Raises the system error when an event cannot be made.
  MonitorRecord();
  ~MonitorRecord();

  MonitorRecord(const MonitorRecord&) = delete;
  MonitorRecord& operator=(const MonitorRecord&) = delete;

  // Blocks until the lock is free or already held by the caller.
  void Enter();
  void Leave();

  // Releases every level the caller holds, waits until Notify, NotifyAll or
  // the time ends, and takes the lock back at the same depth. Raises the
  // system error of a failed wait, with the lock taken back.
  void WaitFor(std::uint32_t milliseconds);
  // Each does nothing while nobody waits.
  void Notify();
  void NotifyAll();

  // How often the holder has entered; 0 while unlocked.
  std::int32_t GetRecursion() const { return recursion_; }
  // The threads inside WaitFor.
  std::int32_t GetWaiters() const { return waiters_; }

 private:
  friend class MonitorTable;

  void EnterTimes(std::int32_t depth);

  // Kept by the table, under its spin lock.
  MonitorRecord* next_;
  // Null while the record is free.
  const IRZType* owner_;
  // The threads inside, waiting in or entering the monitor.
  std::int32_t useCount_;

  CriticalSection criticalSection_;
  // Auto-reset: wakes one waiter.
  void* notifyOne_;
  // Manual-reset: wakes every waiter; the last one to wake resets it.
  void* notifyAllEvent_;
  std::int32_t recursion_;
  std::int32_t waiters_;
};

}  // namespace thread
}  // namespace rzfoundation

#endif  // FOUNDATION_THREAD_MONITOR_RECORD_H_
