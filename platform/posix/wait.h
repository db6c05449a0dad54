// Objects a thread can wait for. Each waitable object keeps its signal state
// under a lock of its own, together with the waits registered on it: a wait
// on several objects takes their locks at once (in address order) to see and
// consume their signals atomically, and a signal that comes later is handed
// to the registered waits it satisfies, oldest first (an auto-reset object's
// to one only), which then wake. A thread blocks on a condition of its own,
// or, when it must also watch descriptors (of pending overlapped transfers),
// polls them together with a wake-up descriptor of its own.
//
// The transfers, and the waiters that move them on (overlapped.h), are
// guarded by one process-wide signal lock, which a wait takes only when a
// transfer concerns it: it waits for a transfer's record, one of its objects
// is the event of a pending transfer, or some pending transfer has no waiter.
// The lock order is the signal lock, an object's lock, a thread's wake; and
// the signal lock, the wakes' list, a thread's wake.
#ifndef PLATFORM_POSIX_WAIT_H_
#define PLATFORM_POSIX_WAIT_H_

#include <poll.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <vector>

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
  // With lock() held: has every registered wait look at its objects again.
  void NudgeWaiters();

 private:
  friend class Waiter;

  // All three with lock() held.
  virtual bool IsSignaled() const = 0;
  // Lets an auto-reset object consume the signal that satisfied a wait.
  virtual void OnWaitSatisfied() {}
  // Whether a pending transfer will signal the object, so that a wait for
  // it moves transfers on.
  virtual bool AwaitsTransfers() const { return false; }

  // With lock() held.
  void Link(WaitLink* link);
  void Unlink(WaitLink* link);

  mutable std::mutex lock_;
  WaitLink* first_ = nullptr;  // oldest first; guarded by lock_
  WaitLink* last_ = nullptr;   // guarded by lock_
};

// The lock over the pending overlapped transfers and the waiters that move
// them on.
std::mutex& SignalMutex();

// The lock over the list of every thread's wake, taken after the signal
// lock or with no lock of the layer's held.
std::mutex& WakesMutex();

struct ThreadWake;

using WaitDeadline = std::chrono::steady_clock::time_point;

enum class WaitEnd { kSatisfied, kTimedOut, kFailed };

// A thread inside a wait call: for objects (the wait functions) or for the
// transfer of a record (GetOverlappedResult).
class Waiter {
 public:
  explicit Waiter(const OVERLAPPED* record);
  // `objects` (1 to MAXIMUM_WAIT_OBJECTS of them) outlive the waiter.
  Waiter(const std::shared_ptr<Waitable>* objects, DWORD count, bool all);

  Waiter(const Waiter&) = delete;
  Waiter& operator=(const Waiter&) = delete;

  // Moves on the transfers it watches (see overlapped.h) until the wait is
  // satisfied or `deadline` (unless null) passes. kFailed leaves the last
  // error set.
  WaitEnd Wait(const WaitDeadline* deadline);

  // Once a wait for objects is satisfied: WAIT_OBJECT_0 + the index of the
  // object that ended it (WAIT_OBJECT_0 for a wait for all).
  DWORD result() const { return result_.load(); }

  // Whether the thread waits for `object`, or for the transfer of `record`.
  bool AwaitsObject(const Waitable* object) const;
  bool AwaitsRecord(const OVERLAPPED* record) const {
    return record_ != nullptr && record == record_;
  }

 private:
  friend class Waitable;
  friend class WaiterList;

  // Neither a satisfied nor a timed-out wait's result.
  static constexpr DWORD kOpen = WAIT_FAILED;

  class ObjectLocks;

  // Ends the wait with `result` unless it has ended; from any thread.
  bool Claim(DWORD result);
  void Wake();

  // With no lock held. Each true when the wait is satisfied.
  bool LookAtObjects();
  bool MoveTransfers(std::vector<pollfd>* fds);
  bool GiveUp();
  void Leave();

  void LockObjects() const;
  void UnlockObjects() const;
  // With the objects' locks held.
  DWORD TryToSatisfy();
  void UnlinkAll();

  const OVERLAPPED* const record_;
  const std::shared_ptr<Waitable>* const objects_;
  const DWORD count_;
  const bool all_;
  std::atomic<DWORD> result_{kOpen};

  // The rest only for the waiting thread, except where said.
  ThreadWake* wake_ = nullptr;
  bool linked_ = false;
  bool awaitsTransfers_ = false;  // one of the objects is a pending transfer's event
  bool joined_ = false;           // in the transfers' waiters
  Waiter* next_ = nullptr;        // this and the one below guarded by the signal lock
  Waiter* previous_ = nullptr;
  DWORD lockCount_ = 0;
  Waitable* lockOrder_[MAXIMUM_WAIT_OBJECTS] = {};  // the objects once each, by address
  WaitLink links_[MAXIMUM_WAIT_OBJECTS];
};

// With the signal lock held: wakes the waiters of the transfer of `record`.
void WakeWaitersOfRecord(const OVERLAPPED* record);

// With the signal lock held: wakes every thread that waits, so that those
// that wait for other things take on a transfer whose waiter left.
void WakeOtherWaiters();

// With the signal lock held: whether a waiter that moves transfers on, other
// than `except` (or null), waits for the transfer of `record`, whose event is
// `event` (or null).
bool OtherWaiterAwaits(const Waiter* except, const Waitable* event, const OVERLAPPED* record);

// In a forked child, with the layer's locks held (layer_locks.h), before
// anything else of the layer runs. The child's one thread, the one that
// forked, waits for nothing: forgets the waits of the parent's other threads
// on every object the child can reach (through a handle, as the forking
// thread's own, or as the event of a pending transfer), their wakes, and the
// transfers they left pending (ForgetOtherThreadsTransfers), and gives the
// forking thread a wake-up descriptor of its own, since its old one is
// shared with its copy in the parent: each process would take the other's
// wake-ups.
void ForgetOtherThreadsWaits();

}  // namespace platform

#endif  // PLATFORM_POSIX_WAIT_H_
