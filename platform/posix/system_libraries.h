// The layer's own versions of the functions that the library finds in
// system libraries with GetProcAddress.
#ifndef PLATFORM_POSIX_SYSTEM_LIBRARIES_H_
#define PLATFORM_POSIX_SYSTEM_LIBRARIES_H_

#include "platform/posix/win32_api.h"

namespace platform {

// "shlwapi.dll"
LPWSTR WINAPI PathCombineW(LPWSTR destination, LPCWSTR directory, LPCWSTR file);
LPWSTR WINAPI PathFindFileNameW(LPCWSTR path);

// "shell32.dll", which also holds CommandLineToArgvW.
BOOL WINAPI SHGetSpecialFolderPathW(HWND window, LPWSTR path, int folder, BOOL create);

}  // namespace platform

#endif  // PLATFORM_POSIX_SYSTEM_LIBRARIES_H_
