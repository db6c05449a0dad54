// MonitorTable: the process-wide list of monitor records. Objects carry no
// lock of their own; a record is bound to an object while some thread is
// inside, waiting in or entering that object's monitor, and is free for any
// other object afterwards. The table only grows. A forked child starts with
// no record: the parent's are left aside, since any may be held by a thread
// the child does not have.
#ifndef FOUNDATION_THREAD_MONITOR_TABLE_H_
#define FOUNDATION_THREAD_MONITOR_TABLE_H_

#include <cstdint>

#include "foundation/base/type.h"
#include "foundation/thread/monitor_record.h"
#include "foundation/thread/spin_lock.h"

namespace rzfoundation {
namespace thread {

class MonitorTable {
 public:
  static MonitorTable& Shared();

  constexpr MonitorTable()
      : lock_(), head_(nullptr), abandoned_(nullptr), exitCleanupRegistered_(false) {}

  MonitorTable(const MonitorTable&) = delete;
  MonitorTable& operator=(const MonitorTable&) = delete;

  // The record bound to object, binding a free or a new one, with the caller
  // counted as one of its users. Raises when a record cannot be made.
  MonitorRecord* Bind(const IRZType* object);
  // Counts the caller out; the last user leaves the record free.
  void Unbind(MonitorRecord* record);

  // For diagnostics and tests: the records that can be bound.
  std::int32_t GetRecordCount();
  // Null while the record is free.
  const IRZType* GetOwner(const MonitorRecord* record);

  // The fork handlers of the shared table, added at load: the spin lock is
  // held across the fork, and the child's table leaves every record aside
  // before it lets the lock go.
  static void LockForFork();
  static void UnlockAfterFork();
  static void AbandonRecordsInChild();

  // Has the shared table emptied at exit, once; done at load, so that it
  // runs after the exit-time work of everything made later.
  static void RegisterExitCleanup();

 private:
  static void EmptyAtExit();
  // Once: EmptyAtExit at exit. Under lock_.
  void RegisterExitCleanupLocked();

  MonitorRecord* Push(MonitorRecord* record);
  // Frees the free records and drops the bound ones, which may still be in
  // use while the process ends.
  void Empty();

  SpinLock lock_;
  // Newest first.
  MonitorRecord* head_;
  // The records a forked child found, linked like head_: never bound again
  // and never freed, since a thread of the parent's may have held any of
  // them at the fork (one that leaves a monitor holds its lock a moment
  // after it counts the record free).
  MonitorRecord* abandoned_;
  bool exitCleanupRegistered_;
};

}  // namespace thread
}  // namespace rzfoundation

#endif  // FOUNDATION_THREAD_MONITOR_TABLE_H_
