// IRZThread: the object of an operating-system thread that entered the
// library, started by it or adopted on first use. Each thread object is also
// a monitor that others can wait on.
#ifndef FOUNDATION_THREAD_THREAD_H_
#define FOUNDATION_THREAD_THREAD_H_

#include "foundation/base/type.h"

namespace rzfoundation {
namespace data {
class IRZMutableMap;
class IRZString;
}  // namespace data

namespace thread {

class IRZRunnable;

class IRZThread : public IRZType {
 public:
  // An autoreleased copy of the name; null when the thread has none.
  virtual data::IRZString* GetName() const = 0;
  // Keeps name's immutable copy; the old name stays readable until the
  // caller's pool drains. Raises RZNullPtr for null.
  virtual void SetName(const data::IRZString* name) = 0;
  // True while the operating-system thread runs.
  virtual bool IsAlive() const = 0;
  // 0 for the idle level, 0.5 for normal, 1 for time-critical.
  virtual double GetPriority() const = 0;
  // Rounds priority to one of eight levels from idle to time-critical; the
  // result of GetPriority does not in general give the level back. Raises
  // RZIllegalArgument "Bad priority: %f" outside [0, 1].
  virtual void SetPriority(double priority) = 0;
  // Both return at once when called by the thread itself, so a thread cannot
  // deadlock on its own end.
  virtual void Join() = 0;
  // Returns when the thread has ended or the time is up, without telling
  // which.
  virtual void JoinFor(double seconds) = 0;
  // Borrowed; null for an adopted thread.
  virtual IRZRunnable* GetRunnable() const = 0;
  // Borrowed; for the thread itself, so it has no lock.
  virtual data::IRZMutableMap* GetLocals() = 0;
};

}  // namespace thread
}  // namespace rzfoundation

#endif  // FOUNDATION_THREAD_THREAD_H_
