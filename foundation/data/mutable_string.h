// IRZMutableString: a string that is edited in place. Each edit returns the
// string itself.
#ifndef FOUNDATION_DATA_MUTABLE_STRING_H_
#define FOUNDATION_DATA_MUTABLE_STRING_H_

#include <cstdarg>
#include <cstdint>

#include "foundation/data/string.h"

namespace rzfoundation {
namespace data {

class UTF16String;

class IRZMutableString : public IRZString {
 public:
  // Appends what decodes; raises RZIllegalArgument "decode failed" after it
  // when not every byte did.
  virtual IRZMutableString* AppendBytes(const void* bytes, std::int64_t count,
                                        IRZEncoding* encoding) = 0;
  virtual IRZMutableString* AppendFormatV(const char* format, va_list arguments) = 0;
  // An index from 0 to the length.
  virtual IRZMutableString* InsertChars(std::int32_t index, const UniChar* units,
                                        std::int64_t count) = 0;
  // The whole of a NUL-terminated text.
  virtual IRZMutableString* InsertChars(std::int32_t index, const UniChar* text) = 0;
  virtual IRZMutableString* InsertString(std::int32_t index, const IRZString* string,
                                         RZRange range) = 0;
  virtual IRZMutableString* InsertString(std::int32_t index, const IRZString* string) = 0;
  virtual IRZMutableString* Delete(RZRange range) = 0;
  // The length becomes 0; the storage stays.
  virtual IRZMutableString* Clear() = 0;
  // Drops white space at the end, then at the start.
  virtual IRZMutableString* Trim() = 0;
  // Replaces range by the whole of string.
  virtual IRZMutableString* Replace(RZRange range, const IRZString* string) = 0;
  // Moves the text into an owned immutable string and leaves this one empty.
  virtual UTF16String* TakeString() = 0;

  IRZMutableString* Append(const IRZString* string);
  IRZMutableString* Append(UniChar unit);
  // Replaces every occurrence of target, scanning on after each inserted
  // replacement, and returns how many there were. An empty target replaces
  // nothing.
  std::int32_t ReplaceAll(const IRZString* target, const IRZString* replacement);
};

}  // namespace data
}  // namespace rzfoundation

#endif  // FOUNDATION_DATA_MUTABLE_STRING_H_
