// Fatal errors: failures that cannot be propagated. Each form writes one
// FATAL line to the global log and ends the process abnormally.
#ifndef FOUNDATION_BASE_FATAL_ERROR_H_
#define FOUNDATION_BASE_FATAL_ERROR_H_

#include <exception>

namespace rzfoundation {
namespace base {

class IRZException;

[[noreturn]] void FatalError(const char* location, const char* text);
[[noreturn]] void FatalError(const char* location, const IRZException& exception);
[[noreturn]] void FatalError(const char* location, const std::exception& exception);
[[noreturn]] void FatalError(const char* location);

// The three-handler barrier of every fatal site: call from a catch (...)
// block; it rethrows the exception in flight and hands it to the matching
// form.
[[noreturn]] void FatalErrorFromCurrentException(const char* location);

}  // namespace base
}  // namespace rzfoundation

#endif  // FOUNDATION_BASE_FATAL_ERROR_H_
