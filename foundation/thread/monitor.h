// IRZMonitor: the monitor that any object can serve as, a re-entrant lock
// with a condition to wait on. Use it through RZSynchronized.
#ifndef FOUNDATION_THREAD_MONITOR_H_
#define FOUNDATION_THREAD_MONITOR_H_

#include "foundation/base/type.h"
#include "foundation/thread/monitor_record.h"

namespace rzfoundation {
namespace thread {

class IRZMonitor {
 public:
  // Binds a record to object and enters it, blocking until the lock is
  // free; RZSynchronized leaves it again. Null for a null object. A failure
  // ends the process.
  static MonitorRecord* Enter(const IRZType* object);

  IRZMonitor() = delete;
};

}  // namespace thread
}  // namespace rzfoundation

#endif  // FOUNDATION_THREAD_MONITOR_H_
