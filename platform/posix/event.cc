/*
 * Gives out events as handles: CreateEventW builds the object and puts it in the handle table, and
 * SetEvent and ResetEvent find it there again and change its flag under the object's own lock.
 */
#include <memory>
#include <mutex>
#include <new>

#include "platform/posix/event_object.h"

namespace platform {

void EventObject::Set() {
  std::lock_guard<std::mutex> hold(lock());
  signaled_ = true;
  // The flag is already true here and the lock still held, so no Reset can come between the two
  // steps.
  HandOutSignal();
}

void EventObject::Reset() {
  std::lock_guard<std::mutex> hold(lock());
  signaled_ = false;
}

std::shared_ptr<EventObject> LookupEvent(HANDLE handle) {
  return std::static_pointer_cast<EventObject>(LookupHandle(handle, HandleKind::kEvent));
}

}  // namespace platform

// Only unnamed events: the library shares none between processes.
HANDLE WINAPI CreateEventW(LPSECURITY_ATTRIBUTES /*attributes*/, BOOL manualReset,
                           BOOL initialState, LPCWSTR name) {
  if (name != nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::shared_ptr<platform::EventObject> event;
  try {
    // Any nonzero BOOL counts as true, so a manualReset of 2 makes a manual-reset event.
    event = std::make_shared<platform::EventObject>(manualReset != FALSE, initialState != FALSE);
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  return platform::InsertHandle(std::move(event));
}

BOOL WINAPI SetEvent(HANDLE handle) {
  std::shared_ptr<platform::EventObject> event = platform::LookupEvent(handle);
  if (event == nullptr) return FALSE;
  event->Set();
  return TRUE;
}

BOOL WINAPI ResetEvent(HANDLE handle) {
  std::shared_ptr<platform::EventObject> event = platform::LookupEvent(handle);
  if (event == nullptr) return FALSE;
  event->Reset();
  return TRUE;
}
