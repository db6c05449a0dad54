// Objects a thread can wait for. Each waitable object keeps its signal state
// under a lock of its own, together with the waits registered on it: a wait
// on several objects takes their locks at once (in address order) to see and
// consume their signals atomically, and a signal that comes later is handed
// to the registered waits it satisfies, oldest first (an auto-reset object's
// to one only), which then wake. A thread blocks on a condition of its own.
// The lock order is an object's lock, then a thread's wake.
#ifndef PLATFORM_POSIX_WAIT_H_
#define PLATFORM_POSIX_WAIT_H_

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>

#include "platform/posix/handle.h"

namespace platform {

class Waiter;

// A wait's entry in the list of one of its objects.
struct WaitLink {
  Waiter* waiter = nullptr;
  DWORD index = 0;      // of the object in the wait
  bool linked = false;  // this and the two below guarded by the object's lock
  WaitLink* next = nullptr;
  WaitLink* previous = nullptr;
};

class Waitable : public HandleObject {
 public:
  using HandleObject::HandleObject;

  BOOL Close() override { return TRUE; }

  // For tests: whether a thread waits for the object now.
  bool HasWaiters() const;

  // In a forked child, before anything else of the layer runs: forgets the
  // waits registered on the object, all of them the parent's other threads'
  // (the forking thread is in no wait), and makes its lock anew, since one
  // of those threads may have held it at the fork.
  void ForgetWaitsInForkedChild();

 protected:
  // Guards the signal state of the object and the waits registered on it.
  std::mutex& lock() const { return lock_; }

  // With lock() held, once the object is signalled: ends the registered waits
  // for any of their objects, oldest first, while the object stays signalled;
  // a wait for all of its objects looks at them again.
  void HandOutSignal();

 private:
  friend class Waiter;

  // All three with lock() held.
  virtual bool IsSignaled() const = 0;
  // Lets an auto-reset object consume the signal that satisfied a wait.
  virtual void OnWaitSatisfied() {}

  // With lock() held.
  void Link(WaitLink* link);
  void Unlink(WaitLink* link);

  mutable std::mutex lock_;
  WaitLink* first_ = nullptr;  // oldest first; guarded by lock_
  WaitLink* last_ = nullptr;   // guarded by lock_
};

struct ThreadWake;

using WaitDeadline = std::chrono::steady_clock::time_point;

enum class WaitEnd { kSatisfied, kTimedOut, kFailed };

// A thread inside a wait call for objects.
class Waiter {
 public:
  // `objects` (1 to MAXIMUM_WAIT_OBJECTS of them) outlive the waiter.
  Waiter(const std::shared_ptr<Waitable>* objects, DWORD count, bool all);

  Waiter(const Waiter&) = delete;
  Waiter& operator=(const Waiter&) = delete;

  // Until the wait is satisfied or `deadline` (unless null) passes. kFailed
  // leaves the last error set.
  WaitEnd Wait(const WaitDeadline* deadline);

  // Once a wait for objects is satisfied: WAIT_OBJECT_0 + the index of the
  // object that ended it (WAIT_OBJECT_0 for a wait for all).
  DWORD result() const { return result_.load(); }

 private:
  friend class Waitable;

  // Neither a satisfied nor a timed-out wait's result.
  static constexpr DWORD kOpen = WAIT_FAILED;

  class ObjectLocks;

  // Ends the wait with `result` unless it has ended; from any thread.
  bool Claim(DWORD result);
  void Wake();

  // With no lock held. Each true when the wait is satisfied.
  bool LookAtObjects();
  bool GiveUp();
  void Leave();

  void LockObjects() const;
  void UnlockObjects() const;
  // With the objects' locks held.
  DWORD TryToSatisfy();
  void UnlinkAll();

  const std::shared_ptr<Waitable>* const objects_;
  const DWORD count_;
  const bool all_;
  std::atomic<DWORD> result_{kOpen};

  // The rest only for the waiting thread, except where said.
  ThreadWake* wake_ = nullptr;
  bool linked_ = false;
  DWORD lockCount_ = 0;
  Waitable* lockOrder_[MAXIMUM_WAIT_OBJECTS] = {};  // the objects once each, by address
  WaitLink links_[MAXIMUM_WAIT_OBJECTS];
};

// In a forked child, with the layer's locks held (layer_locks.h), before
// anything else of the layer runs. The child's one thread, the one that
// forked, waits for nothing: forgets the waits of the parent's other threads
// on every object the child can reach (through a handle, or as the forking
// thread's own).
void ForgetOtherThreadsWaits();

}  // namespace platform

#endif  // PLATFORM_POSIX_WAIT_H_
