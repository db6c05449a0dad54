#include "platform/posix/wait.h"

#include <errno.h>
#include <pthread.h>
#include <stdint.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <new>
#include <vector>

#include "platform/posix/errno_map.h"
#include "platform/posix/overlapped.h"
#include "platform/posix/thread_object.h"

namespace platform {

// What a thread blocks on inside its wait calls, which never nest.
struct ThreadWake {
  ~ThreadWake() {
    if (fd >= 0) close(fd);
  }

  // -1 with the last error set when no descriptor can be made.
  int Descriptor() {
    if (fd < 0) {
      fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
      if (fd < 0) SetLastErrorFromErrno(errno);
    }
    return fd;
  }

  // From any thread: ends the thread's next or present Block.
  void Wake() {
    {
      std::lock_guard<std::mutex> hold(lock);
      woken = true;
      if (polling) {
        if (!written) {
          static constexpr uint64_t kOne = 1;
          ssize_t ignored = write(fd, &kOne, sizeof kOne);
          (void)ignored;
          written = true;
        }
        return;
      }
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

  // Until the thread is woken, `fds` (unless empty) has a ready descriptor
  // or `deadline` (unless null) passes. False with the last error set when
  // the wake-up descriptor cannot be had or the poll fails.
  bool Block(std::vector<pollfd>* fds, const WaitDeadline* deadline) {
    if (fds->empty()) {
      std::unique_lock<std::mutex> hold(lock);
      while (!woken) {
        if (deadline == nullptr) {
          condition.wait(hold);
        } else if (condition.wait_until(hold, *deadline) == std::cv_status::timeout) {
          break;
        }
      }
      woken = false;
      return true;
    }
    if (Descriptor() < 0) return false;
    fds->push_back({fd, POLLIN, 0});
    bool alreadyWoken;
    {
      std::lock_guard<std::mutex> hold(lock);
      alreadyWoken = woken;
      polling = !woken;
    }
    // A thread already woken still looks at the descriptors once.
    int ready = poll(fds->data(), fds->size(), alreadyWoken ? 0 : PollTimeout(deadline));
    int pollErrno = errno;
    fds->pop_back();
    {
      std::lock_guard<std::mutex> hold(lock);
      polling = false;
      woken = false;
      if (written) {
        uint64_t count;
        ssize_t ignored = read(fd, &count, sizeof count);
        (void)ignored;
        written = false;
      }
    }
    if (ready < 0 && pollErrno != EINTR) {
      SetLastErrorFromErrno(pollErrno);
      return false;
    }
    return true;
  }

  static int PollTimeout(const WaitDeadline* deadline) {
    if (deadline == nullptr) return -1;
    auto left =
        std::chrono::ceil<std::chrono::milliseconds>(*deadline - std::chrono::steady_clock::now());
    return static_cast<int>(std::clamp<int64_t>(left.count(), 0, INT32_MAX));
  }

  int fd = -1;  // made on the thread's first poll
  std::mutex lock;
  std::condition_variable condition;
  bool woken = false;          // guarded by lock
  bool polling = false;        // guarded by lock
  bool written = false;        // guarded by lock: fd holds a count
  std::vector<pollfd> polled;  // the waiting thread's, kept for its next wait
  ThreadWake* next = nullptr;  // this and the one below guarded by the wakes' lock
  ThreadWake* previous = nullptr;
};

// The wakes of every thread that has waited, for the transfer whose waiter
// left.
class ThreadWakes {
 public:
  static void Add(ThreadWake* wake) {
    std::lock_guard<std::mutex> hold(WakesMutex());
    wake->next = head_;
    if (head_ != nullptr) head_->previous = wake;
    head_ = wake;
  }

  static void Remove(ThreadWake* wake) {
    std::lock_guard<std::mutex> hold(WakesMutex());
    if (wake->previous != nullptr) {
      wake->previous->next = wake->next;
    } else {
      head_ = wake->next;
    }
    if (wake->next != nullptr) wake->next->previous = wake->previous;
  }

  // A thread that does not wait now ends its next Block at once, and then
  // looks again.
  static void WakeAll() {
    std::lock_guard<std::mutex> hold(WakesMutex());
    for (ThreadWake* wake = head_; wake != nullptr; wake = wake->next) wake->Wake();
  }

  // In a forked child, with the wakes' lock held: the others are the wakes
  // of threads that the child does not have, left as they are.
  static void KeepOnly(ThreadWake* own) {
    head_ = own;
    if (own != nullptr) own->next = own->previous = nullptr;
  }

 private:
  static ThreadWake* head_;
};

ThreadWake* ThreadWakes::head_ = nullptr;

// The waiters that move transfers on, guarded by the signal lock.
class WaiterList {
 public:
  static void Add(Waiter* waiter) {
    waiter->next_ = head_;
    if (head_ != nullptr) head_->previous_ = waiter;
    head_ = waiter;
  }

  static void Remove(Waiter* waiter) {
    if (waiter->previous_ != nullptr) {
      waiter->previous_->next_ = waiter->next_;
    } else {
      head_ = waiter->next_;
    }
    if (waiter->next_ != nullptr) waiter->next_->previous_ = waiter->previous_;
  }

  // In a forked child, whose registered waiters are threads of the parent.
  static void Forget() { head_ = nullptr; }

  template <typename Predicate>
  static void WakeEach(Predicate wakes) {
    for (Waiter* waiter = head_; waiter != nullptr; waiter = waiter->next_) {
      if (wakes(*waiter)) waiter->Wake();
    }
  }

  template <typename Predicate>
  static bool Any(Predicate matches) {
    for (const Waiter* waiter = head_; waiter != nullptr; waiter = waiter->next_) {
      if (matches(*waiter)) return true;
    }
    return false;
  }

 private:
  static Waiter* head_;
};

Waiter* WaiterList::head_ = nullptr;

namespace {

thread_local ThreadWake* thread_wake = nullptr;

struct ThreadWakeRelease {
  ~ThreadWakeRelease() {
    if (thread_wake == nullptr) return;
    ThreadWakes::Remove(thread_wake);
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
    if (thread_wake != nullptr) ThreadWakes::Add(thread_wake);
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

void Waitable::NudgeWaiters() {
  for (WaitLink* link = first_; link != nullptr; link = link->next) link->waiter->Wake();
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

Waiter::Waiter(const OVERLAPPED* record)
    : record_(record), objects_(nullptr), count_(0), all_(false) {}

Waiter::Waiter(const std::shared_ptr<Waitable>* objects, DWORD count, bool all)
    : record_(nullptr), objects_(objects), count_(count), all_(all) {
  for (DWORD i = 0; i < count_; ++i) {
    links_[i].waiter = this;
    links_[i].index = i;
    lockOrder_[i] = objects_[i].get();
  }
  std::sort(lockOrder_, lockOrder_ + count_);
  lockCount_ = static_cast<DWORD>(std::unique(lockOrder_, lockOrder_ + count_) - lockOrder_);
}

// A wait whose deadline has passed still polls its transfers' descriptors
// once, so that a transfer that could move on is not reported as pending.
WaitEnd Waiter::Wait(const WaitDeadline* deadline) {
  wake_ = CurrentWake();
  std::vector<pollfd>* fds = nullptr;
  if (wake_ != nullptr) {
    wake_->Forget();
    fds = &wake_->polled;
    fds->clear();
  }
  struct Leaving {
    ~Leaving() { waiter->Leave(); }
    Waiter* waiter;
  } leaving{this};
  bool polledLate = false;
  try {
    for (;;) {
      if (count_ > 0 && LookAtObjects()) return WaitEnd::kSatisfied;
      const bool movesTransfers = record_ != nullptr || awaitsTransfers_ || TransferAwaitsAWaiter();
      if (movesTransfers && MoveTransfers(fds)) return WaitEnd::kSatisfied;
      if (wake_ == nullptr) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return WaitEnd::kFailed;
      }
      if (!movesTransfers) fds->clear();
      if (deadline != nullptr && std::chrono::steady_clock::now() >= *deadline) {
        if (fds->empty() || polledLate) return GiveUp() ? WaitEnd::kSatisfied : WaitEnd::kTimedOut;
        polledLate = true;
      }
      if (!wake_->Block(fds, deadline)) return WaitEnd::kFailed;
    }
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return WaitEnd::kFailed;
  }
}

bool Waiter::AwaitsObject(const Waitable* object) const {
  for (DWORD i = 0; i < count_; ++i) {
    if (objects_[i].get() == object) return true;
  }
  return false;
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
  awaitsTransfers_ = false;
  for (DWORD i = 0; i < count_; ++i) {
    if (!linked_ && wake_ != nullptr) objects_[i]->Link(&links_[i]);
    if (objects_[i]->AwaitsTransfers()) awaitsTransfers_ = true;
  }
  linked_ = linked_ || wake_ != nullptr;
  return false;
}

// A wait for a transfer or its event joins the waiters that move transfers
// on, for the rest of the call, so that the others see the transfer watched
// and its end wakes it; one that only takes on transfers without a waiter
// need not.
bool Waiter::MoveTransfers(std::vector<pollfd>* fds) {
  std::lock_guard<std::mutex> hold(SignalMutex());
  if (record_ != nullptr && HasOverlappedIoCompleted(record_)) return true;
  if (wake_ == nullptr) return false;
  if (!joined_ && (record_ != nullptr || awaitsTransfers_)) {
    WaiterList::Add(this);
    joined_ = true;
    RecountWatchedTransfers();
  }
  MarkReady(*fds);
  fds->clear();
  AdvanceTransfers(*this, fds);
  return record_ != nullptr && HasOverlappedIoCompleted(record_);
}

// True when a signal was handed to the wait meanwhile.
bool Waiter::GiveUp() {
  if (count_ == 0) return false;
  return !Claim(WAIT_TIMEOUT);
}

// A waiter that leaves a pending transfer which no one else waits for has
// the others take it on.
void Waiter::Leave() {
  if (linked_) {
    ObjectLocks locks(*this);
    UnlinkAll();
  }
  if (!joined_) return;
  std::lock_guard<std::mutex> hold(SignalMutex());
  MarkReady(wake_->polled);
  WaiterList::Remove(this);
  joined_ = false;
  RecountWatchedTransfers();
  if (LeavesTransfersUnwatched(*this)) WakeOtherWaiters();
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

// Held for a few non-blocking system calls at most, so a thread that finds it
// taken spins a little before it sleeps: two threads moving their own pipes
// on would otherwise put each other to sleep at nearly every call.
std::mutex& SignalMutex() {
  static std::mutex* mutex = [] {
    auto* made = new std::mutex;  // outlives every thread
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_ADAPTIVE_NP);
    pthread_mutex_init(made->native_handle(), &attributes);
    pthread_mutexattr_destroy(&attributes);
    return made;
  }();
  return *mutex;
}

std::mutex& WakesMutex() {
  static auto* mutex = new std::mutex;  // outlives every thread
  return *mutex;
}

void WakeWaitersOfRecord(const OVERLAPPED* record) {
  WaiterList::WakeEach([=](const Waiter& waiter) { return waiter.AwaitsRecord(record); });
}

void WakeOtherWaiters() { ThreadWakes::WakeAll(); }

bool OtherWaiterAwaits(const Waiter* except, const Waitable* event, const OVERLAPPED* record) {
  return WaiterList::Any([=](const Waiter& waiter) {
    return &waiter != except &&
           ((event != nullptr && waiter.AwaitsObject(event)) || waiter.AwaitsRecord(record));
  });
}

// The forking thread's own wake is left as it is: another thread wakes it
// only under a lock it is registered by, an object's (where it is in no
// wait), the signal lock or the wakes' lock, which the fork handlers hold.
// The objects the child cannot reach keep their registrations; nothing of
// the child's signals or waits for them.
void ForgetOtherThreadsWaits() {
  VisitHandleObjectsWhileForking([](HandleObject* object) {
    if (auto* waitable = dynamic_cast<Waitable*>(object)) waitable->ForgetWaitsInForkedChild();
  });
  if (ThreadObject* own = MadeCurrentThreadObject()) own->ForgetWaitsInForkedChild();
  VisitPendingEvents([](Waitable* event) { event->ForgetWaitsInForkedChild(); });
  WaiterList::Forget();
  ThreadWakes::KeepOnly(thread_wake);
  ForgetOtherThreadsTransfers();
  // Closing the child's copy leaves the parent's descriptor as it is.
  if (thread_wake != nullptr && thread_wake->fd >= 0) {
    close(thread_wake->fd);
    thread_wake->fd = -1;
  }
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
