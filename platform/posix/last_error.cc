/*
 * Keeps the last error per thread, so threads cannot overwrite each other's code.
 */
#include "platform/posix/win32_api.h"

namespace {
thread_local DWORD last_error = ERROR_SUCCESS;
}  // namespace

DWORD WINAPI GetLastError(void) { return last_error; }

void WINAPI SetLastError(DWORD code) { last_error = code; }
