// UTF-16 text in the tests of the Win32 calls.
#ifndef TESTS_PLATFORM_WIDE_TEXT_H_
#define TESTS_PLATFORM_WIDE_TEXT_H_

#include <string>

#include "platform/win32.h"

using WideText = std::basic_string<WCHAR>;

// ASCII text in UTF-16.
inline WideText Widen(const std::string& text) { return WideText(text.begin(), text.end()); }

#endif  // TESTS_PLATFORM_WIDE_TEXT_H_
