// The process environment as the layer reads it. The C library's environment
// is not safe to change while another thread reads it, so every access of
// the layer goes through one lock.
#ifndef PLATFORM_POSIX_ENVIRONMENT_H_
#define PLATFORM_POSIX_ENVIRONMENT_H_

#include <string>

namespace platform {

// The value of the variable `name`; false when it is not defined.
bool LookupEnvironment(const char* name, std::string* value);

}  // namespace platform

#endif  // PLATFORM_POSIX_ENVIRONMENT_H_
