// IRZStringAppender: where text is appended (builders, mutable strings); the
// formatting engine and every Describe write through it. Not counted.
#ifndef FOUNDATION_DATA_STRING_APPENDER_H_
#define FOUNDATION_DATA_STRING_APPENDER_H_

#include <cstdarg>
#include <cstdint>

#include "foundation/base/type.h"
#include "foundation/data/range.h"

namespace rzfoundation {
namespace data {

class IRZEncoding;
class IRZString;

class IRZStringAppender {
 public:
  virtual ~IRZStringAppender();

  // For every count: a negative one raises RZIllegalArgument "length < 0", a
  // null pointer with a non-zero count RZNullPtr.
  virtual void AppendChars(const UniChar* units, std::int64_t count) = 0;
  virtual void AppendString(const IRZString* string, RZRange range) = 0;
  virtual void AppendBytes(const void* bytes, std::int64_t count, IRZEncoding* encoding) = 0;
  // 8-bit text, 7-bit ASCII wherever the system uses it.
  virtual void AppendASCII(const char* text, std::int64_t count) = 0;

  void AppendCString(const char* text);
  void AppendString(const IRZString* string);
  void AppendFormat(const char* format, ...);
  void AppendFormatV(const char* format, va_list arguments);
};

}  // namespace data
}  // namespace rzfoundation

#endif  // FOUNDATION_DATA_STRING_APPENDER_H_
