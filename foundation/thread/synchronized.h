// RZSynchronized: a synchronized block on an object's monitor. The
// constructor enters the monitor and the destructor leaves it, on every path
// out of the block. None of the operations reports a failure: a failure
// inside a monitor ends the process.
//
//   RZSynchronized hold(object);
//   while (!condition) hold.WaitFor(1.0);
#ifndef FOUNDATION_THREAD_SYNCHRONIZED_H_
#define FOUNDATION_THREAD_SYNCHRONIZED_H_

#include "foundation/base/type.h"
#include "foundation/thread/monitor_record.h"

namespace rzfoundation {
namespace thread {

class RZSynchronized {
 public:
  // A null object gives a block that locks nothing and whose operations do
  // nothing.
  explicit RZSynchronized(const IRZType* object);
  ~RZSynchronized();

  RZSynchronized(const RZSynchronized&) = delete;
  RZSynchronized& operator=(const RZSynchronized&) = delete;

  // Releases the monitor completely, waits until another thread notifies it
  // or the time is up, and takes it back at the same depth. It does not tell
  // which: callers test their condition again after each wait.
  void WaitFor(double seconds);
  // Wakes one waiting thread; nothing when nobody waits.
  void Notify();
  // Wakes every thread waiting at this moment; nothing when nobody waits.
  void NotifyAll();

  // Null for a null object; for diagnostics and tests.
  MonitorRecord* GetRecord() const { return record_; }

 private:
  MonitorRecord* const record_;
};

}  // namespace thread
}  // namespace rzfoundation

#endif  // FOUNDATION_THREAD_SYNCHRONIZED_H_
