// The way the Win32 calls hand a string to the caller's buffer.
#ifndef PLATFORM_POSIX_STRING_RESULT_H_
#define PLATFORM_POSIX_STRING_RESULT_H_

#include "platform/posix/utf16.h"

namespace platform {

// Copies `text` with its terminating NUL into `buffer` of `size` units and
// returns its length; when it does not fit, returns the size it needs, the
// NUL included, and leaves the buffer as it is.
DWORD CopyStringResult(const Utf16String& text, LPWSTR buffer, DWORD size);

}  // namespace platform

#endif  // PLATFORM_POSIX_STRING_RESULT_H_
