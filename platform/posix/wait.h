// Objects a thread can wait for. The signal state of every waitable object is
// guarded by one process-wide lock, so that a wait on several objects sees
// and consumes their signals atomically. A thread inside a wait call is a
// registered Waiter that says what it waits for, and a signal change wakes
// only the waiters it concerns: each blocks on a condition of its own, or,
// when it must also watch descriptors (of pending overlapped transfers),
// polls them together with a wake-up descriptor of its own.
#ifndef PLATFORM_POSIX_WAIT_H_
#define PLATFORM_POSIX_WAIT_H_

#include <poll.h>

#include <chrono>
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

struct ThreadWake;

// A thread inside a wait call, registered for the length of the call.
class Waiter {
 public:
  Waiter(const Waiter&) = delete;
  Waiter& operator=(const Waiter&) = delete;

  // With the signal lock held: whether the wait is over, consuming the
  // signals that end it.
  virtual bool Satisfied() = 0;

  // Whether the thread waits for `object`, or for the transfer of `record`
  // (GetOverlappedResult).
  virtual bool AwaitsObject(const Waitable* object) const = 0;
  bool AwaitsRecord(const OVERLAPPED* record) const {
    return record_ != nullptr && record == record_;
  }

 protected:
  explicit Waiter(const OVERLAPPED* record) : record_(record) {}
  ~Waiter() = default;

  const OVERLAPPED* record() const { return record_; }

 private:
  friend class WaiterList;

  const OVERLAPPED* const record_;
  ThreadWake* wake_ = nullptr;
  bool blocked_ = false;  // while the thread has let the lock go
  bool woken_ = false;
  Waiter* next_ = nullptr;
  Waiter* previous_ = nullptr;
};

using WaitDeadline = std::chrono::steady_clock::time_point;

enum class WaitEnd { kSatisfied, kTimedOut, kFailed };

// With `lock` holding the signal lock: registers `waiter` and moves the
// transfers it watches on (see overlapped.h) until it is satisfied or
// `deadline` (unless null) passes. kFailed leaves the last error set.
WaitEnd Wait(std::unique_lock<std::mutex>& lock, Waiter* waiter, const WaitDeadline* deadline);

// With the signal lock held: wakes the waiters of `object` and those of the
// transfer of `record`; either may be null.
void WakeWaitersOf(const Waitable* object, const OVERLAPPED* record);

// With the signal lock held: wakes every waiter but `except`.
void WakeOtherWaiters(const Waiter* except);

// With the signal lock held: whether a registered waiter other than `except`
// waits for the transfer of `record`, whose event is `event` (or null).
bool OtherWaiterAwaits(const Waiter* except, const Waitable* event, const OVERLAPPED* record);

// In a forked child, with the signal lock held, before anything else of the
// layer runs. The child's one thread, the one that forked, waits for
// nothing: forgets the waiters of the parent's other threads and the
// transfers they left pending (ForgetOtherThreadsTransfers), and gives the
// forking thread a wake-up descriptor of its own, since its old one is
// shared with its copy in the parent: each process would take the other's
// wake-ups.
void ForgetOtherThreadsWaits();

// Holds the signal lock while the signal state of `object` changes, and
// wakes its waiters when it goes out of scope.
class SignalChange {
 public:
  explicit SignalChange(const Waitable* object);
  ~SignalChange();

  SignalChange(const SignalChange&) = delete;
  SignalChange& operator=(const SignalChange&) = delete;

 private:
  const Waitable* const object_;
  std::unique_lock<std::mutex> lock_;
};

}  // namespace platform

#endif  // PLATFORM_POSIX_WAIT_H_
