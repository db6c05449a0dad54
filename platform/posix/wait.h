// Objects a thread can wait for. The signal state of every waitable object is
// guarded by one process-wide lock with one condition, so that a wait on
// several objects sees and consumes their signals atomically; the library's
// few threads keep the shared wake-ups cheap. A wait that must also watch
// descriptors (for a pending overlapped transfer) polls them instead, with a
// wake-up descriptor of its thread that every signal change writes to.
#ifndef PLATFORM_POSIX_WAIT_H_
#define PLATFORM_POSIX_WAIT_H_

#include <poll.h>

#include <chrono>
#include <mutex>
#include <vector>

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

// With the signal lock held: wakes every thread that waits for a change of
// signal state, waiting on the condition or polling.
void WakeWaiters();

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

using WaitDeadline = std::chrono::steady_clock::time_point;

// With `lock` holding the signal lock: lets it go until one of `fds` is
// ready, a signal changes or `deadline` (unless null) passes, then takes it
// again. False with the last error set when the thread's wake-up descriptor
// cannot be had.
bool PollUnlocked(std::unique_lock<std::mutex>& lock, std::vector<pollfd>* fds,
                  const WaitDeadline* deadline);

}  // namespace platform

#endif  // PLATFORM_POSIX_WAIT_H_
