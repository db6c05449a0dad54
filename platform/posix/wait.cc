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

  int fd = -1;  // made on the thread's first poll
  std::condition_variable condition;
  bool polling = false;        // guarded by the signal lock
  std::vector<pollfd> polled;  // kept for the thread's next wait
};

// The registered waiters, guarded by the signal lock.
class WaiterList {
 public:
  static void Add(Waiter* waiter, ThreadWake* wake) {
    waiter->wake_ = wake;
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
      if (wakes(*waiter)) Wake(waiter);
    }
  }

  template <typename Predicate>
  static bool Any(Predicate matches) {
    for (const Waiter* waiter = head_; waiter != nullptr; waiter = waiter->next_) {
      if (matches(*waiter)) return true;
    }
    return false;
  }

  // Lets `lock` go until `fds` has a ready descriptor, the waiter is woken
  // or `deadline` (unless null) passes. False with the last error set when
  // the wake-up descriptor cannot be had or the poll fails.
  static bool Block(std::unique_lock<std::mutex>& lock, Waiter* waiter, std::vector<pollfd>* fds,
                    const WaitDeadline* deadline) {
    // Only the thread itself can have woken it since its last step (a
    // waker needs the lock), and that step has seen what changed.
    waiter->woken_ = false;
    ThreadWake& wake = *waiter->wake_;
    if (fds->empty()) {
      wake.polling = false;
      waiter->blocked_ = true;
      while (!waiter->woken_) {
        if (deadline == nullptr) {
          wake.condition.wait(lock);
        } else if (wake.condition.wait_until(lock, *deadline) == std::cv_status::timeout) {
          break;
        }
      }
      waiter->blocked_ = false;
      return true;
    }
    int wakeFd = wake.Descriptor();
    if (wakeFd < 0) return false;
    fds->push_back({wakeFd, POLLIN, 0});
    wake.polling = true;
    waiter->blocked_ = true;
    lock.unlock();
    int ready = poll(fds->data(), fds->size(), PollTimeout(deadline));
    int pollErrno = errno;
    lock.lock();
    waiter->blocked_ = false;
    fds->pop_back();
    if (waiter->woken_) {
      uint64_t count;
      ssize_t ignored = read(wakeFd, &count, sizeof count);
      (void)ignored;
    }
    if (ready < 0 && pollErrno != EINTR) {
      SetLastErrorFromErrno(pollErrno);
      return false;
    }
    if (ready > 0) MarkReady(*fds);
    return true;
  }

 private:
  static void Wake(Waiter* waiter) {
    if (waiter->woken_) return;
    waiter->woken_ = true;
    if (!waiter->blocked_) return;
    if (!waiter->wake_->polling) {
      waiter->wake_->condition.notify_one();
      return;
    }
    static constexpr uint64_t kOne = 1;
    ssize_t ignored = write(waiter->wake_->fd, &kOne, sizeof kOne);
    (void)ignored;
  }

  static int PollTimeout(const WaitDeadline* deadline) {
    if (deadline == nullptr) return -1;
    auto left =
        std::chrono::ceil<std::chrono::milliseconds>(*deadline - std::chrono::steady_clock::now());
    return static_cast<int>(std::clamp<int64_t>(left.count(), 0, INT32_MAX));
  }

  static Waiter* head_;
};

Waiter* WaiterList::head_ = nullptr;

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
// another, which is not freed.
ThreadWake* CurrentWake() {
  if (thread_wake == nullptr) {
    thread_wake = new (std::nothrow) ThreadWake;
    (void)thread_wake_release;
  }
  return thread_wake;
}

// Keeps the waiter registered while it is in its wait call; both ends with
// the signal lock held. A waiter that leaves a pending transfer which no one
// else waits for has the others take it on.
class Registration {
 public:
  Registration(Waiter* waiter, ThreadWake* wake) : waiter_(waiter) {
    WaiterList::Add(waiter, wake);
  }
  ~Registration() {
    WaiterList::Remove(waiter_);
    if (LeavesTransfersUnwatched(*waiter_)) WakeOtherWaiters(waiter_);
  }

  Registration(const Registration&) = delete;
  Registration& operator=(const Registration&) = delete;

 private:
  Waiter* const waiter_;
};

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

class ObjectsWaiter final : public Waiter {
 public:
  ObjectsWaiter(const std::shared_ptr<Waitable>* objects, DWORD count, bool all)
      : Waiter(nullptr), objects_(objects), count_(count), all_(all) {}

  bool Satisfied() override {
    result_ = TryToSatisfy();
    return result_ != WAIT_TIMEOUT;
  }

  bool AwaitsObject(const Waitable* object) const override {
    for (DWORD i = 0; i < count_; ++i) {
      if (objects_[i].get() == object) return true;
    }
    return false;
  }

  // WAIT_OBJECT_0 + the index of the object that ended the wait, or
  // WAIT_TIMEOUT.
  DWORD result() const { return result_; }

 private:
  bool AllSignaled() const {
    for (DWORD i = 0; i < count_; ++i) {
      if (!objects_[i]->IsSignaled()) return false;
    }
    return true;
  }

  DWORD TryToSatisfy() {
    if (all_) {
      if (!AllSignaled()) return WAIT_TIMEOUT;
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

  const std::shared_ptr<Waitable>* const objects_;
  const DWORD count_;
  const bool all_;
  DWORD result_ = WAIT_TIMEOUT;
};

}  // namespace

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

// A wait whose deadline has passed still polls its transfers' descriptors
// once, so that a transfer that could move on is not reported as pending.
WaitEnd Wait(std::unique_lock<std::mutex>& lock, Waiter* waiter, const WaitDeadline* deadline) {
  if (waiter->Satisfied()) return WaitEnd::kSatisfied;
  ThreadWake* wake = CurrentWake();
  if (wake == nullptr) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return WaitEnd::kFailed;
  }
  Registration registration(waiter, wake);
  std::vector<pollfd>& fds = wake->polled;
  bool polledLate = false;
  try {
    for (;;) {
      fds.clear();
      AdvanceTransfers(*waiter, &fds);
      if (waiter->Satisfied()) return WaitEnd::kSatisfied;
      if (deadline != nullptr && std::chrono::steady_clock::now() >= *deadline) {
        if (fds.empty() || polledLate) return WaitEnd::kTimedOut;
        polledLate = true;
      }
      if (!WaiterList::Block(lock, waiter, &fds, deadline)) return WaitEnd::kFailed;
    }
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return WaitEnd::kFailed;
  }
}

void WakeWaitersOf(const Waitable* object, const OVERLAPPED* record) {
  WaiterList::WakeEach([=](const Waiter& waiter) {
    return (object != nullptr && waiter.AwaitsObject(object)) || waiter.AwaitsRecord(record);
  });
}

void WakeOtherWaiters(const Waiter* except) {
  WaiterList::WakeEach([=](const Waiter& waiter) { return &waiter != except; });
}

bool OtherWaiterAwaits(const Waiter* except, const Waitable* event, const OVERLAPPED* record) {
  return WaiterList::Any([=](const Waiter& waiter) {
    return &waiter != except &&
           ((event != nullptr && waiter.AwaitsObject(event)) || waiter.AwaitsRecord(record));
  });
}

void ForgetOtherThreadsWaits() {
  WaiterList::Forget();
  ForgetOtherThreadsTransfers();
  // Closing the child's copy leaves the parent's descriptor as it is.
  if (thread_wake != nullptr && thread_wake->fd >= 0) {
    close(thread_wake->fd);
    thread_wake->fd = -1;
  }
}

SignalChange::SignalChange(const Waitable* object) : object_(object), lock_(SignalMutex()) {}

SignalChange::~SignalChange() { WakeWaitersOf(object_, nullptr); }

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
  platform::ObjectsWaiter waiter(objects, count, waitAll != FALSE);
  std::unique_lock<std::mutex> lock(platform::SignalMutex());
  switch (platform::Wait(lock, &waiter, limit)) {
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
