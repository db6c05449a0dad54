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

}  // namespace platform

#endif  // PLATFORM_POSIX_SYSTEM_PATH_H_
