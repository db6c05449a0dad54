#include <errno.h>
#include <limits.h>
#include <unistd.h>

#include "platform/posix/errno_map.h"
#include "platform/posix/os_table.h"
#include "platform/posix/utf16.h"
#include "platform/posix/win32_api.h"

DWORD WINAPI GetCurrentProcessId(void) { return static_cast<DWORD>(platform::os.getpid()); }

// The pseudo handle: every call taking a process handle reads it as "this
// process", and it needs no closing.
HANDLE WINAPI GetCurrentProcess(void) { return INVALID_HANDLE_VALUE; }

// Only the executable: the layer loads no modules of its own. A path that
// does not fit is cut to the buffer, with its NUL, as on Windows.
DWORD WINAPI GetModuleFileNameW(HMODULE module, LPWSTR fileName, DWORD size) {
  if (module != nullptr) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return 0;
  }
  char target[PATH_MAX];
  ssize_t length = platform::os.readlink("/proc/self/exe", target, sizeof(target));
  if (length < 0) {
    platform::SetLastErrorFromErrno(errno);
    return 0;
  }
  platform::Utf16String path;
  if (!platform::ToUtf16(target, static_cast<size_t>(length), &path)) return 0;
  if (path.size() < size) {
    path.copy(fileName, path.size());
    fileName[path.size()] = 0;
    return static_cast<DWORD>(path.size());
  }
  if (size > 0) {
    path.copy(fileName, size - 1);
    fileName[size - 1] = 0;
  }
  SetLastError(ERROR_INSUFFICIENT_BUFFER);
  return size;
}
