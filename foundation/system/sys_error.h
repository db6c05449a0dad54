// Failed system calls as exceptions, classified by fixed tables of error
// codes so that callers can catch a missing file, a denied access, an
// existing file or a full disk as classes of their own.
#ifndef FOUNDATION_SYSTEM_SYS_ERROR_H_
#define FOUNDATION_SYSTEM_SYS_ERROR_H_

#include <cstdint>

#include "foundation/base/exception.h"

namespace rzfoundation {
namespace system {

class RZSysError : public base::RZException {
 public:
  // category is static text naming the code space: "Win32" or "Posix".
  RZSysError(const data::IRZString* message, const char* category, std::int32_t code)
      : RZException(message), category_(category), code_(code) {}

  const char* Category() const { return category_; }
  std::int32_t Code() const { return code_; }

 private:
  const char* category_;
  std::int32_t code_;
};

#define RZ_DECLARE_SYS_ERROR(Name)                                                       \
  class Name : public ::rzfoundation::system::RZSysError {                              \
   public:                                                                               \
    Name(const ::rzfoundation::data::IRZString* message, const char* category,          \
         std::int32_t code)                                                              \
        : RZSysError(message, category, code) {}                                         \
  }

RZ_DECLARE_SYS_ERROR(RZAccessDenied);

// "%s() failed <%d: %S>" with the call's name, the Win32 code and the
// system's text for it.
[[noreturn]] void RaiseSystemError(const char* callName, std::uint32_t code);
// The formatted text followed by " <%d: %S>".
[[noreturn]] void RaiseSystemErrorFormat(std::uint32_t code, const char* format, ...);
// The formatted text followed by " <%d: %s>" with the C runtime's text.
[[noreturn]] void RaisePosixError(std::int32_t code, const char* format, ...);

}  // namespace system

namespace io {
RZ_DECLARE_SYS_ERROR(RZFileExists);
RZ_DECLARE_SYS_ERROR(RZDiskFull);
RZ_DECLARE_SYS_ERROR(RZFileNotFound);
}  // namespace io

}  // namespace rzfoundation

#endif  // FOUNDATION_SYSTEM_SYS_ERROR_H_
