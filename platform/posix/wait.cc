#include "platform/posix/wait.h"

#include <errno.h>
#include <stdint.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <new>

#include "platform/posix/errno_map.h"
#include "platform/posix/overlapped.h"
#include "platform/posix/thread_object.h"

namespace platform {
namespace {

std::condition_variable& SignalCondition() {
  static auto* condition = new std::condition_variable;  // outlives every thread
  return *condition;
}

// The wake-up descriptors of the threads polling now; guarded by the signal
// lock.
std::vector<int>& PollingThreads() {
  static auto* descriptors = new std::vector<int>;  // outlives every thread
  return *descriptors;
}

// The calling thread's wake-up descriptor, made on its first poll.
class WakeUp {
 public:
  ~WakeUp() {
    if (fd_ >= 0) close(fd_);
  }

  // -1 with the last error set when no descriptor can be made.
  int fd() {
    if (fd_ < 0) {
      fd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
      if (fd_ < 0) SetLastErrorFromErrno(errno);
    }
    return fd_;
  }

 private:
  int fd_ = -1;
};

thread_local WakeUp wake_up;

int PollTimeout(const WaitDeadline* deadline) {
  if (deadline == nullptr) return -1;
  auto left =
      std::chrono::ceil<std::chrono::milliseconds>(*deadline - std::chrono::steady_clock::now());
  return static_cast<int>(std::clamp<int64_t>(left.count(), 0, INT32_MAX));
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

bool AllSignaled(const std::shared_ptr<Waitable>* objects, DWORD count) {
  for (DWORD i = 0; i < count; ++i) {
    if (!objects[i]->IsSignaled()) return false;
  }
  return true;
}

// The result of a wait that the objects' present state satisfies, or
// WAIT_TIMEOUT when they do not.
DWORD TryToSatisfy(const std::shared_ptr<Waitable>* objects, DWORD count, bool all) {
  if (all) {
    if (!AllSignaled(objects, count)) return WAIT_TIMEOUT;
    for (DWORD i = 0; i < count; ++i) objects[i]->OnWaitSatisfied();
    return WAIT_OBJECT_0;
  }
  for (DWORD i = 0; i < count; ++i) {
    if (objects[i]->IsSignaled()) {
      objects[i]->OnWaitSatisfied();
      return WAIT_OBJECT_0 + i;
    }
  }
  return WAIT_TIMEOUT;
}

// With the signal lock held: moves the pending transfers on and waits for
// the next change; true when the wait is over, with its result.
bool WaitStep(std::unique_lock<std::mutex>& lock, const std::shared_ptr<Waitable>* objects,
              DWORD count, bool all, const WaitDeadline* deadline, std::vector<pollfd>* fds,
              DWORD* result) {
  fds->clear();
  AdvanceTransfers(fds);
  *result = TryToSatisfy(objects, count, all);
  if (*result != WAIT_TIMEOUT) return true;
  if (deadline != nullptr && std::chrono::steady_clock::now() >= *deadline) return true;
  if (!fds->empty()) {
    if (PollUnlocked(lock, fds, deadline)) return false;
    *result = WAIT_FAILED;
    return true;
  }
  if (deadline == nullptr) {
    SignalCondition().wait(lock);
  } else {
    SignalCondition().wait_until(lock, *deadline);
  }
  return false;
}

}  // namespace

std::mutex& SignalMutex() {
  static auto* mutex = new std::mutex;  // outlives every thread
  return *mutex;
}

void WakeWaiters() {
  static constexpr uint64_t kOne = 1;
  for (int fd : PollingThreads()) {
    // A full counter already wakes the thread.
    ssize_t ignored = write(fd, &kOne, sizeof kOne);
    (void)ignored;
  }
  SignalCondition().notify_all();
}

SignalChange::SignalChange() : lock_(SignalMutex()) {}

SignalChange::~SignalChange() { WakeWaiters(); }

bool PollUnlocked(std::unique_lock<std::mutex>& lock, std::vector<pollfd>* fds,
                  const WaitDeadline* deadline) {
  int wake_fd = wake_up.fd();
  if (wake_fd < 0) return false;
  std::vector<int>& polling = PollingThreads();
  try {
    fds->push_back({wake_fd, POLLIN, 0});
    polling.push_back(wake_fd);
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return false;
  }
  lock.unlock();
  int ready = poll(fds->data(), fds->size(), PollTimeout(deadline));
  int poll_errno = errno;
  lock.lock();
  polling.erase(std::find(polling.begin(), polling.end(), wake_fd));
  uint64_t count;
  ssize_t ignored = read(wake_fd, &count, sizeof count);
  (void)ignored;
  if (ready < 0 && poll_errno != EINTR) {
    SetLastErrorFromErrno(poll_errno);
    return false;
  }
  return true;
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
  std::vector<pollfd> fds;
  std::unique_lock<std::mutex> lock(platform::SignalMutex());
  try {
    DWORD result;
    while (!platform::WaitStep(lock, objects, count, waitAll != FALSE, limit, &fds, &result)) {
    }
    return result;
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return WAIT_FAILED;
  }
}

DWORD WINAPI WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
  return WaitForMultipleObjects(1, &handle, FALSE, milliseconds);
}
