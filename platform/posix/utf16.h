// The layer's own conversion between the UTF-16 of the Win32 calls and the
// UTF-8 of the system. Ill-formed input (a lone surrogate, a bad byte
// sequence) becomes U+FFFD.
#ifndef PLATFORM_POSIX_UTF16_H_
#define PLATFORM_POSIX_UTF16_H_

#include <stddef.h>

#include <string>

#include "platform/posix/win32_api.h"

namespace platform {

using Utf16String = std::basic_string<WCHAR>;

size_t Utf16Length(const WCHAR* text);

// False with ERROR_NOT_ENOUGH_MEMORY when the result does not fit in memory.
bool ToUtf8(const WCHAR* text, size_t length, std::string* out);
bool ToUtf8(const WCHAR* text, std::string* out);
bool ToUtf16(const char* text, size_t length, Utf16String* out);
bool ToUtf16(const char* text, Utf16String* out);

}  // namespace platform

#endif  // PLATFORM_POSIX_UTF16_H_
