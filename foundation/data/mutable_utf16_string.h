// MutableString: the mutable string, a UTF-16 builder with 255 inline units
// inside the object, so short texts cost one allocation.
#ifndef FOUNDATION_DATA_MUTABLE_UTF16_STRING_H_
#define FOUNDATION_DATA_MUTABLE_UTF16_STRING_H_

#include <cstdint>

#include "foundation/data/mutable_string.h"
#include "foundation/data/utf16_builder.h"
#include "foundation/data/utf16_string.h"

namespace rzfoundation {
namespace data {

class MutableString final : public IRZMutableString {
 public:
  // A capacity above the inline 255 units reserves heap storage at once.
  explicit MutableString(std::int32_t capacity);

  // A new immutable copy.
  UTF16String* Clone() const override;
  std::int32_t GetLength() const override;
  void GetChars(UniChar* destination, RZRange range) const override;
  UniChar CharAt(std::int32_t index) const override;
  // The buffer itself, NUL-terminated; valid until the next edit.
  const UniChar* GetUTF16() const override;
  const UniChar* PeekUTF16() const override;

  IRZMutableString* AppendBytes(const void* bytes, std::int64_t count,
                                IRZEncoding* encoding) override;
  IRZMutableString* AppendFormatV(const char* format, va_list arguments) override;
  IRZMutableString* InsertChars(std::int32_t index, const UniChar* units,
                                std::int64_t count) override;
  IRZMutableString* InsertChars(std::int32_t index, const UniChar* text) override;
  IRZMutableString* InsertString(std::int32_t index, const IRZString* string,
                                 RZRange range) override;
  IRZMutableString* InsertString(std::int32_t index, const IRZString* string) override;
  IRZMutableString* Delete(RZRange range) override;
  IRZMutableString* Clear() override;
  IRZMutableString* Trim() override;
  IRZMutableString* Replace(RZRange range, const IRZString* string) override;
  UTF16String* TakeString() override;

 private:
  UTF16BuilderT<255> builder_;
};

}  // namespace data
}  // namespace rzfoundation

#endif  // FOUNDATION_DATA_MUTABLE_UTF16_STRING_H_
