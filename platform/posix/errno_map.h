// Translation of C library error numbers into Win32 error codes.
#ifndef PLATFORM_POSIX_ERRNO_MAP_H_
#define PLATFORM_POSIX_ERRNO_MAP_H_

#include "platform/posix/win32_api.h"

namespace platform {

// The Win32 code that stands for `errnum`; ERROR_GEN_FAILURE for an error
// number without a counterpart.
DWORD Win32ErrorFromErrno(int errnum);

// SetLastError with the translation of `errnum`.
void SetLastErrorFromErrno(int errnum);

}  // namespace platform

#endif  // PLATFORM_POSIX_ERRNO_MAP_H_
