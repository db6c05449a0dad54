#include <memory>

#include "platform/posix/handle.h"
#include "platform/posix/thread_object.h"

// Within this process only, without access checks: the new handle names the
// same object as the source. The current-thread pseudo handle gives a real
// handle of the calling thread; the current-process one has no object here.
BOOL WINAPI DuplicateHandle(HANDLE sourceProcess, HANDLE source, HANDLE targetProcess,
                            LPHANDLE target, DWORD /*desiredAccess*/, BOOL /*inheritHandle*/,
                            DWORD options) {
  if (sourceProcess != GetCurrentProcess() || targetProcess != GetCurrentProcess()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (target == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::shared_ptr<platform::HandleObject> object = source == GetCurrentThread()
                                                       ? platform::CurrentThreadObject()
                                                       : platform::LookupHandle(source);
  if (object == nullptr) return FALSE;
  HANDLE duplicate = platform::InsertHandle(std::move(object));
  if (duplicate == nullptr) return FALSE;
  if ((options & DUPLICATE_CLOSE_SOURCE) != 0) CloseHandle(source);
  *target = duplicate;
  return TRUE;
}
