#include "platform/posix/wait.h"

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <new>

#include "platform/posix/thread_object.h"

namespace platform {

// What a thread blocks on inside its wait calls, which never nest.
struct ThreadWake {
  // From any thread: ends the thread's next or present Block.
  void Wake() {
    {
      std::lock_guard<std::mutex> hold(lock);
      woken = true;
    }
    // The thread cannot leave its wait (and end) while its waker holds the
    // lock that registered it, so the condition is still there.
    condition.notify_one();
  }

  // From the waiting thread, as a wait call begins: what woke it before
  // concerned an earlier call.
  void Forget() {
    std::lock_guard<std::mutex> hold(lock);
    woken = false;
  }

  // Until the thread is woken or `deadline` (unless null) passes.
  void Block(const WaitDeadline* deadline) {
    std::unique_lock<std::mutex> hold(lock);
    while (!woken) {
      if (deadline == nullptr) {
        condition.wait(hold);
      } else if (condition.wait_until(hold, *deadline) == std::cv_status::timeout) {
        break;
      }
    }
    woken = false;
  }

  std::mutex lock;
  std::condition_variable condition;
  bool woken = false;  // guarded by lock
};

namespace {

thread_local ThreadWake* thread_wake = nullptr;

struct ThreadWakeRelease {
  ~ThreadWakeRelease() {
    delete thread_wake;
    thread_wake = nullptr;
  }
};

thread_local ThreadWakeRelease thread_wake_release;

// The calling thread's, or null when memory runs out. A wait after the
// thread-locals were destroyed (from a late thread-exit callback) makes
// another, which is never freed.
ThreadWake* CurrentWake() {
  if (thread_wake == nullptr) {
    thread_wake = new (std::nothrow) ThreadWake;
    (void)thread_wake_release;
  }
  return thread_wake;
}

// The waitable object behind `handle`, the calling thread's own for the
// pseudo handle; otherwise null with the last error set.
std::shared_ptr<Waitable> LookupWaitable(HANDLE handle) {
  if (handle == GetCurrentThread()) return CurrentThreadObject();
  std::shared_ptr<HandleObject> object = LookupHandle(handle);
  if (object == nullptr) return nullptr;
  std::shared_ptr<Waitable> waitable = std::dynamic_pointer_cast<Waitable>(object);
  if (waitable == nullptr) SetLastError(ERROR_INVALID_HANDLE);
  return waitable;
}

}  // namespace

bool Waitable::HasWaiters() const {
  std::lock_guard<std::mutex> hold(lock_);
  return first_ != nullptr;
}

// Sound in the child alone, whose one thread forked outside every call of
// the layer's and so holds no object's lock: a thread of the parent's that
// held one is not in the child, and no one would ever leave it, while no
// other thread can contend for the new lock. Of what the lock guards, the
// registrations are all those threads' and go; the signal state is a word a
// field, which the child sees as it was before or after a change that the
// fork met. Only a wait for all of several objects, met by the fork while it
// took their signals, can leave the child some of them taken, others not.
void Waitable::ForgetWaitsInForkedChild() {
  new (&lock_) std::mutex;
  first_ = nullptr;
  last_ = nullptr;
}

void Waitable::HandOutSignal() {
  for (WaitLink* link = first_; link != nullptr && IsSignaled();) {
    WaitLink* next = link->next;
    Waiter* waiter = link->waiter;
    if (waiter->all_) {
      waiter->Wake();
    } else if (waiter->Claim(WAIT_OBJECT_0 + link->index)) {
      OnWaitSatisfied();
      Unlink(link);
      waiter->Wake();
    }
    link = next;
  }
}

void Waitable::Link(WaitLink* link) {
  link->linked = true;
  link->next = nullptr;
  link->previous = last_;
  if (last_ != nullptr) {
    last_->next = link;
  } else {
    first_ = link;
  }
  last_ = link;
}

void Waitable::Unlink(WaitLink* link) {
  if (link->previous != nullptr) {
    link->previous->next = link->next;
  } else {
    first_ = link->next;
  }
  if (link->next != nullptr) {
    link->next->previous = link->previous;
  } else {
    last_ = link->previous;
  }
  link->linked = false;
}

// Holds the locks of a waiter's objects, taken in address order.
class Waiter::ObjectLocks {
 public:
  explicit ObjectLocks(const Waiter& waiter) : waiter_(waiter) { waiter_.LockObjects(); }
  ~ObjectLocks() { waiter_.UnlockObjects(); }

  ObjectLocks(const ObjectLocks&) = delete;
  ObjectLocks& operator=(const ObjectLocks&) = delete;

 private:
  const Waiter& waiter_;
};

Waiter::Waiter(const std::shared_ptr<Waitable>* objects, DWORD count, bool all)
    : objects_(objects), count_(count), all_(all) {
  for (DWORD i = 0; i < count_; ++i) {
    links_[i].waiter = this;
    links_[i].index = i;
    lockOrder_[i] = objects_[i].get();
  }
  std::sort(lockOrder_, lockOrder_ + count_);
  lockCount_ = static_cast<DWORD>(std::unique(lockOrder_, lockOrder_ + count_) - lockOrder_);
}

WaitEnd Waiter::Wait(const WaitDeadline* deadline) {
  wake_ = CurrentWake();
  if (wake_ != nullptr) wake_->Forget();
  struct Leaving {
    ~Leaving() { waiter->Leave(); }
    Waiter* waiter;
  } leaving{this};
  for (;;) {
    if (LookAtObjects()) return WaitEnd::kSatisfied;
    if (wake_ == nullptr) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return WaitEnd::kFailed;
    }
    if (deadline != nullptr && std::chrono::steady_clock::now() >= *deadline) {
      return GiveUp() ? WaitEnd::kSatisfied : WaitEnd::kTimedOut;
    }
    wake_->Block(deadline);
  }
}

bool Waiter::Claim(DWORD result) {
  DWORD open = kOpen;
  return result_.compare_exchange_strong(open, result);
}

void Waiter::Wake() { wake_->Wake(); }

// Registers the wait on its objects the first time it is not satisfied, if
// it has a wake to be woken through.
bool Waiter::LookAtObjects() {
  ObjectLocks locks(*this);
  if (result_.load() == kOpen) {
    const DWORD now = TryToSatisfy();
    if (now != WAIT_TIMEOUT) result_.store(now);
  }
  if (result_.load() != kOpen) {
    UnlinkAll();
    return true;
  }
  if (!linked_ && wake_ != nullptr) {
    for (DWORD i = 0; i < count_; ++i) objects_[i]->Link(&links_[i]);
    linked_ = true;
  }
  return false;
}

// True when a signal was handed to the wait meanwhile.
bool Waiter::GiveUp() { return !Claim(WAIT_TIMEOUT); }

void Waiter::Leave() {
  if (!linked_) return;
  ObjectLocks locks(*this);
  UnlinkAll();
}

DWORD Waiter::TryToSatisfy() {
  if (all_) {
    for (DWORD i = 0; i < count_; ++i) {
      if (!objects_[i]->IsSignaled()) return WAIT_TIMEOUT;
    }
    for (DWORD i = 0; i < count_; ++i) objects_[i]->OnWaitSatisfied();
    return WAIT_OBJECT_0;
  }
  for (DWORD i = 0; i < count_; ++i) {
    if (objects_[i]->IsSignaled()) {
      objects_[i]->OnWaitSatisfied();
      return WAIT_OBJECT_0 + i;
    }
  }
  return WAIT_TIMEOUT;
}

void Waiter::LockObjects() const {
  for (DWORD i = 0; i < lockCount_; ++i) lockOrder_[i]->lock_.lock();
}

void Waiter::UnlockObjects() const {
  for (DWORD i = lockCount_; i-- > 0;) lockOrder_[i]->lock_.unlock();
}

void Waiter::UnlinkAll() {
  for (DWORD i = 0; i < count_; ++i) {
    if (links_[i].linked) objects_[i]->Unlink(&links_[i]);
  }
  linked_ = false;
}

// The forking thread's own wake is left as it is: another thread wakes it
// only under the lock of an object it is registered by, and it is in no
// wait. The objects the child cannot reach keep their registrations; nothing
// of the child's signals or waits for them.
void ForgetOtherThreadsWaits() {
  VisitHandleObjectsWhileForking([](HandleObject* object) {
    if (auto* waitable = dynamic_cast<Waitable*>(object)) waitable->ForgetWaitsInForkedChild();
  });
  if (ThreadObject* own = MadeCurrentThreadObject()) own->ForgetWaitsInForkedChild();
}

}  // namespace platform

DWORD WINAPI WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll,
                                    DWORD milliseconds) {
  if (count == 0 || count > MAXIMUM_WAIT_OBJECTS) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return WAIT_FAILED;
  }
  std::shared_ptr<platform::Waitable> objects[MAXIMUM_WAIT_OBJECTS];
  for (DWORD i = 0; i < count; ++i) {
    objects[i] = platform::LookupWaitable(handles[i]);
    if (objects[i] == nullptr) return WAIT_FAILED;
  }
  platform::WaitDeadline deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  const platform::WaitDeadline* limit = milliseconds == INFINITE ? nullptr : &deadline;
  platform::Waiter waiter(objects, count, waitAll != FALSE);
  switch (waiter.Wait(limit)) {
    case platform::WaitEnd::kSatisfied:
      return waiter.result();
    case platform::WaitEnd::kTimedOut:
      return WAIT_TIMEOUT;
    case platform::WaitEnd::kFailed:
      break;
  }
  return WAIT_FAILED;
}

DWORD WINAPI WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
  return WaitForMultipleObjects(1, &handle, FALSE, milliseconds);
}
