// The UTF-16 code unit type, safe to include from any header.
//
// On Windows it is wchar_t, so the library's UTF-16 text goes to the wide
// Win32 calls unconverted; on Linux wchar_t is 32 bits wide and char16_t
// takes its place.
#ifndef PLATFORM_UNICHAR_H_
#define PLATFORM_UNICHAR_H_

#if defined(_WIN32)
typedef wchar_t PlatformUniChar;
#define PLATFORM_WIDE(text) L##text
#else
typedef char16_t PlatformUniChar;
#define PLATFORM_WIDE(text) u##text
#endif

#endif  // PLATFORM_UNICHAR_H_
