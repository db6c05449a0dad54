// The Win32 subset the library calls.
//
// On Windows this is the real <windows.h> family. On Linux it declares the
// same names, implemented over POSIX in platform/posix/. Only .cc files
// include this header: foundation headers stay free of Win32 names, so the
// macros of <windows.h> (GetCurrentDirectory, GetUserName, ...) never reach
// the library's own class interfaces.
#ifndef PLATFORM_WIN32_H_
#define PLATFORM_WIN32_H_

#if defined(_WIN32)

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <process.h>
#include <psapi.h>
#include <shellapi.h>
#include <stdio.h>

// Names the library uses for its own operations; drop the A/W macros.
#undef GetCurrentDirectory
#undef SetCurrentDirectory
#undef GetTempPath
#undef GetUserName
#undef GetEnvironmentStrings
#undef CreateEvent
#undef GetModuleFileName
#undef FormatMessage
#undef Yield

#else
#include "platform/posix/win32_api.h"
#endif

#include "platform/unichar.h"

#endif  // PLATFORM_WIN32_H_
