// The kernel object of a thread: waitable, signalled when the thread ends,
// with the exit code and the Win32 priority level kept for the handle's
// holders. Threads started by _beginthreadex get theirs at the start; any
// other thread (the main thread, a std::thread) on first need.
#ifndef PLATFORM_POSIX_THREAD_OBJECT_H_
#define PLATFORM_POSIX_THREAD_OBJECT_H_

#include <atomic>
#include <memory>

#include "platform/posix/wait.h"

namespace platform {

class ThreadObject : public Waitable {
 public:
  ThreadObject() : Waitable(HandleKind::kThread) {}

  // Signals the end; the first exit code given is kept.
  void End(DWORD exitCode);
  // STILL_ACTIVE until the end.
  DWORD ExitCode() const;

  int priority() const { return priority_.load(std::memory_order_relaxed); }
  void set_priority(int priority) { priority_.store(priority, std::memory_order_relaxed); }

 private:
  bool IsSignaled() const override { return ended_; }

  bool ended_ = false;             // guarded by lock()
  DWORD exitCode_ = STILL_ACTIVE;  // guarded by lock()
  std::atomic<int> priority_{THREAD_PRIORITY_NORMAL};
};

// The calling thread's object, or null with ERROR_NOT_ENOUGH_MEMORY when a
// thread the layer did not start cannot get one.
std::shared_ptr<ThreadObject> CurrentThreadObject();

// Borrowed: the calling thread's object when it has been made, else null.
ThreadObject* MadeCurrentThreadObject();

// Makes `object` the calling thread's; for the start of a thread, before
// anything asked for its object.
void SetCurrentThreadObject(std::unique_ptr<std::shared_ptr<ThreadObject>> object);

// The object of a thread handle or of the current-thread pseudo handle;
// otherwise null with the last error set.
std::shared_ptr<ThreadObject> LookupThread(HANDLE handle);

}  // namespace platform

#endif  // PLATFORM_POSIX_THREAD_OBJECT_H_
