// Threads of the C runtime's _beginthreadex over detached pthreads, their
// identifiers and priorities.
#include <errno.h>
#include <limits.h>

#include <atomic>
#include <memory>
#include <new>
#include <utility>

#include "platform/posix/os_table.h"
#include "platform/posix/thread_exit_hook.h"
#include "platform/posix/thread_object.h"
#include "platform/posix/win32_api.h"

namespace platform {
namespace {

// Identifiers are handed out in order and never reused, starting above 0,
// which is no thread's; a thread started here has its own from the start,
// any other gets one on first asking.
std::atomic<DWORD> last_thread_id{0};
thread_local DWORD current_thread_id = 0;

DWORD NextThreadId() { return last_thread_id.fetch_add(1, std::memory_order_relaxed) + 1; }

struct ThreadStart {
  std::unique_ptr<std::shared_ptr<ThreadObject>> object;  // given to the thread
  DWORD id;
  unsigned(WINAPI* start)(void*);
  void* argument;
};

void* RunThread(void* argument) {
  std::unique_ptr<ThreadStart> start(static_cast<ThreadStart*>(argument));
  current_thread_id = start->id;
  std::shared_ptr<ThreadObject> object = *start->object;
  SetCurrentThreadObject(std::move(start->object));
  unsigned exitCode = start->start(start->argument);
  // As on Windows, the thread-exit notification comes before the handle
  // is signalled, so a joined thread has finished its cleanup.
  EndThreadSlots();
  object->End(exitCode);
  return nullptr;
}

bool IsPriorityLevel(int priority) {
  switch (priority) {
    case THREAD_PRIORITY_IDLE:
    case THREAD_PRIORITY_LOWEST:
    case THREAD_PRIORITY_BELOW_NORMAL:
    case THREAD_PRIORITY_NORMAL:
    case THREAD_PRIORITY_ABOVE_NORMAL:
    case THREAD_PRIORITY_HIGHEST:
    case THREAD_PRIORITY_TIME_CRITICAL:
      return true;
    default:
      return false;
  }
}

// 0 with errno set when the thread cannot start.
uintptr_t StartThread(unsigned stackSize, std::unique_ptr<ThreadStart> start) {
  pthread_attr_t attributes;
  int error = pthread_attr_init(&attributes);
  if (error == 0) error = pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
  if (error == 0 && stackSize != 0) {
    error = pthread_attr_setstacksize(&attributes, stackSize < PTHREAD_STACK_MIN
                                                       ? static_cast<size_t>(PTHREAD_STACK_MIN)
                                                       : stackSize);
  }
  HANDLE handle = error == 0 ? InsertHandle(*start->object) : nullptr;
  if (error == 0 && handle == nullptr) error = ENOMEM;
  pthread_t thread;
  if (error == 0) error = os.pthread_create(&thread, &attributes, RunThread, start.get());
  pthread_attr_destroy(&attributes);
  if (error != 0) {
    if (handle != nullptr) CloseHandle(handle);
    errno = error;
    return 0;
  }
  start.release();  // the thread's own now
  return reinterpret_cast<uintptr_t>(handle);
}

}  // namespace
}  // namespace platform

// Suspended starts are not offered: the library starts its threads at once.
uintptr_t _beginthreadex(void* /*security*/, unsigned stackSize, unsigned(WINAPI* start)(void*),
                         void* argument, unsigned initFlag, unsigned* threadId) {
  if (start == nullptr || initFlag != 0) {
    errno = EINVAL;
    return 0;
  }
  std::unique_ptr<platform::ThreadStart> thread_start;
  try {
    thread_start.reset(
        new platform::ThreadStart{std::make_unique<std::shared_ptr<platform::ThreadObject>>(
                                      std::make_shared<platform::ThreadObject>()),
                                  platform::NextThreadId(), start, argument});
  } catch (const std::bad_alloc&) {
    errno = ENOMEM;
    return 0;
  }
  DWORD id = thread_start->id;
  uintptr_t handle = platform::StartThread(stackSize, std::move(thread_start));
  if (handle != 0 && threadId != nullptr) *threadId = id;
  return handle;
}

BOOL WINAPI GetExitCodeThread(HANDLE thread, LPDWORD exitCode) {
  std::shared_ptr<platform::ThreadObject> object = platform::LookupThread(thread);
  if (object == nullptr) return FALSE;
  *exitCode = object->ExitCode();
  return TRUE;
}

// The pseudo handle: every call taking a thread handle reads it as "the
// calling thread", and it needs no closing.
HANDLE WINAPI GetCurrentThread(void) { return reinterpret_cast<HANDLE>(intptr_t{-2}); }

DWORD WINAPI GetCurrentThreadId(void) {
  if (platform::current_thread_id == 0) platform::current_thread_id = platform::NextThreadId();
  return platform::current_thread_id;
}

// The level is kept, not applied to the Linux scheduler: an unprivileged
// process cannot raise a thread's scheduling priority back once lowered.
BOOL WINAPI SetThreadPriority(HANDLE thread, int priority) {
  std::shared_ptr<platform::ThreadObject> object = platform::LookupThread(thread);
  if (object == nullptr) return FALSE;
  if (!platform::IsPriorityLevel(priority)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  object->set_priority(priority);
  return TRUE;
}

int WINAPI GetThreadPriority(HANDLE thread) {
  std::shared_ptr<platform::ThreadObject> object = platform::LookupThread(thread);
  return object == nullptr ? THREAD_PRIORITY_ERROR_RETURN : object->priority();
}
