#include "platform/posix/thread_object.h"

#include <mutex>
#include <new>

namespace platform {
namespace {

// The thread's reference to its own object, behind a plain pointer that
// stays readable while the thread's other thread-locals are destroyed.
thread_local std::shared_ptr<ThreadObject>* current_object = nullptr;

// A thread that ends without signalling its object (one the layer did not
// start) does so when its thread-locals are destroyed.
struct ThreadEndSignal {
  ~ThreadEndSignal() {
    if (current_object == nullptr) return;
    (*current_object)->End(0);
    delete current_object;
    current_object = nullptr;
  }
};

thread_local ThreadEndSignal end_signal;

}  // namespace

void ThreadObject::End(DWORD exitCode) {
  std::lock_guard<std::mutex> hold(lock());
  if (ended_) return;
  ended_ = true;
  exitCode_ = exitCode;
  HandOutSignal();
}

DWORD ThreadObject::ExitCode() const {
  std::lock_guard<std::mutex> hold(lock());
  return exitCode_;
}

std::shared_ptr<ThreadObject> CurrentThreadObject() {
  if (current_object != nullptr) return *current_object;
  try {
    SetCurrentThreadObject(
        std::make_unique<std::shared_ptr<ThreadObject>>(std::make_shared<ThreadObject>()));
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  return *current_object;
}

ThreadObject* MadeCurrentThreadObject() {
  return current_object != nullptr ? current_object->get() : nullptr;
}

void SetCurrentThreadObject(std::unique_ptr<std::shared_ptr<ThreadObject>> object) {
  static_cast<void>(&end_signal);  // the first use registers its destructor
  current_object = object.release();
}

std::shared_ptr<ThreadObject> LookupThread(HANDLE handle) {
  if (handle == GetCurrentThread()) return CurrentThreadObject();
  return std::static_pointer_cast<ThreadObject>(LookupHandle(handle, HandleKind::kThread));
}

}  // namespace platform
