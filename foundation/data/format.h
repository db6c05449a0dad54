// Strings made by the formatting engine (IRZStringAppender::AppendFormatV):
// printf-style conversions plus %@ (an object's Describe) and %& (an
// object's class name). Every line feed of a format is written as CR LF.
#ifndef FOUNDATION_DATA_FORMAT_H_
#define FOUNDATION_DATA_FORMAT_H_

#include <cstdarg>

#include "foundation/data/utf16_string.h"

namespace rzfoundation {
namespace data {

UTF16String* CreateStringWithFormatV(const char* format, va_list arguments);
UTF16String* CreateStringWithFormat(const char* format, ...);
// Autoreleased.
UTF16String* StringWithFormat(const char* format, ...);

}  // namespace data
}  // namespace rzfoundation

#endif  // FOUNDATION_DATA_FORMAT_H_
