// Paths as the layer hands them to the system: the callers write Win32 paths.
#ifndef PLATFORM_POSIX_SYSTEM_PATH_H_
#define PLATFORM_POSIX_SYSTEM_PATH_H_

#include <string>

#include "platform/posix/win32_api.h"

namespace platform {

// The UTF-8 form of `path` with every backslash turned into a slash, and the
// null device for the device name "NUL". False with the last error set when
// memory runs out.
bool SystemPath(LPCWSTR path, std::string* out);

// The code of a system path that names nothing: ERROR_FILE_NOT_FOUND while
// its folder exists, ERROR_PATH_NOT_FOUND when that is missing too, as
// Windows tells them apart.
DWORD MissingPathError(const std::string& path);

}  // namespace platform

#endif  // PLATFORM_POSIX_SYSTEM_PATH_H_
