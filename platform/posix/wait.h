// Objects a thread can wait for. The signal state of every waitable object is
// guarded by one process-wide lock with one condition, so that a wait on
// several objects sees and consumes their signals atomically; the library's
// few threads keep the shared wake-ups cheap.
#ifndef PLATFORM_POSIX_WAIT_H_
#define PLATFORM_POSIX_WAIT_H_

#include <mutex>

#include "platform/posix/handle.h"

namespace platform {

class Waitable : public HandleObject {
 public:
  using HandleObject::HandleObject;

  // Both called with the signal lock held.
  virtual bool IsSignaled() const = 0;
  // Lets an auto-reset object consume the signal that satisfied a wait.
  virtual void OnWaitSatisfied() {}

  BOOL Close() override { return TRUE; }
};

// The lock over the signal state of every waitable object.
std::mutex& SignalMutex();

// Holds the signal lock while the signal state changes, and wakes every
// waiting thread when it goes out of scope.
class SignalChange {
 public:
  SignalChange();
  ~SignalChange();

  SignalChange(const SignalChange&) = delete;
  SignalChange& operator=(const SignalChange&) = delete;

 private:
  std::unique_lock<std::mutex> lock_;
};

}  // namespace platform

#endif  // PLATFORM_POSIX_WAIT_H_
