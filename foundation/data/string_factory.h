// The functions that make strings. Create... hands out an owned count, the
// others an autoreleased object.
#ifndef FOUNDATION_DATA_STRING_FACTORY_H_
#define FOUNDATION_DATA_STRING_FACTORY_H_

#include <cstdint>

#include "foundation/data/mutable_string.h"
#include "foundation/data/utf16_string.h"

namespace rzfoundation {
namespace data {

class IRZEncoding;

// count units (at most 2^31 - 1); null units are allowed with a count of 0.
UTF16String* CreateStringWithChars(const UniChar* units, std::int64_t count);
UTF16String* StringWithChars(const UniChar* units, std::int64_t count);
// A NUL-terminated text.
UTF16String* CreateStringWithUTF16(const UniChar* text);
UTF16String* StringWithUTF16(const UniChar* text);
// Raises RZIllegalArgument "decode failed" unless every byte decodes.
UTF16String* CreateStringWithBytes(const void* bytes, std::int64_t count, IRZEncoding* encoding);
// A NUL-terminated UTF-8 text.
UTF16String* StringWithUTF8(const char* text);

// An empty mutable string; a negative capacity raises RZIllegalArgument
// "size < 0".
IRZMutableString* CreateMutableString(std::int32_t capacity);
IRZMutableString* MutableStringWithCapacity(std::int32_t capacity);
IRZMutableString* MutableCopy(const IRZString* string);

}  // namespace data
}  // namespace rzfoundation

#endif  // FOUNDATION_DATA_STRING_FACTORY_H_
