#include "platform/posix/os_table.h"
#include "platform/posix/win32_api.h"

DWORD WINAPI GetCurrentProcessId(void) { return static_cast<DWORD>(platform::os.getpid()); }

// The pseudo handle: every call taking a process handle reads it as "this
// process", and it needs no closing.
HANDLE WINAPI GetCurrentProcess(void) { return INVALID_HANDLE_VALUE; }
