#include "platform/posix/wait.h"

#include <chrono>
#include <condition_variable>
#include <memory>

#include "platform/posix/thread_object.h"

namespace platform {
namespace {

std::condition_variable& SignalCondition() {
  static auto* condition = new std::condition_variable;  // outlives every thread
  return *condition;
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

}  // namespace

std::mutex& SignalMutex() {
  static auto* mutex = new std::mutex;  // outlives every thread
  return *mutex;
}

SignalChange::SignalChange() : lock_(SignalMutex()) {}

SignalChange::~SignalChange() {
  lock_.unlock();
  SignalCondition().notify_all();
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
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  std::unique_lock<std::mutex> lock(platform::SignalMutex());
  for (;;) {
    DWORD result = platform::TryToSatisfy(objects, count, waitAll);
    if (result != WAIT_TIMEOUT) return result;
    if (milliseconds == INFINITE) {
      platform::SignalCondition().wait(lock);
    } else if (std::chrono::steady_clock::now() >= deadline) {
      return WAIT_TIMEOUT;
    } else {
      platform::SignalCondition().wait_until(lock, deadline);
    }
  }
}

DWORD WINAPI WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
  return WaitForMultipleObjects(1, &handle, FALSE, milliseconds);
}
