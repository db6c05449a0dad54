/*
 * Adapts builder_, which holds the text and does the editing, to the mutable string interface.
 * Edits forward to it and return this string for chaining, while reads pass its buffer and length
 * to the shared unit helpers. The overloads without an explicit length or range work it out here
 * and then use the same builder call as the others.
 */
#include "foundation/data/mutable_utf16_string.h"

#include "foundation/data/checks.h"
#include "foundation/data/unit_array.h"

namespace rzfoundation {
namespace data {

MutableString::MutableString(std::int32_t capacity) { builder_.Reserve(capacity); }

UTF16String* MutableString::Clone() const {
  // The copy is made from a pointer and a length, so it does not depend on a terminator in the
  // buffer.
  return UTF16String::Create(builder_.GetBuffer(), builder_.GetLength());
}

std::int32_t MutableString::GetLength() const { return builder_.GetLength(); }

void MutableString::GetChars(UniChar* destination, RZRange range) const {
  // The current length goes along with the buffer, so the range is judged against the text and not
  // against the reserved room.
  CopyUnits(builder_.GetBuffer(), builder_.GetLength(), destination, range);
}

UniChar MutableString::CharAt(std::int32_t index) const {
  return UnitAt(builder_.GetBuffer(), builder_.GetLength(), index);
}

// The caller gets only a pointer here, so the text has to be terminated, unlike the uses of
// GetBuffer that pass a length.
const UniChar* MutableString::GetUTF16() const { return builder_.GetTerminated(); }

const UniChar* MutableString::PeekUTF16() const { return builder_.GetTerminated(); }

IRZMutableString* MutableString::AppendBytes(const void* bytes, std::int64_t count,
                                             IRZEncoding* encoding) {
  builder_.AppendBytes(bytes, count, encoding);
  return this;
}

IRZMutableString* MutableString::AppendFormatV(const char* format, va_list arguments) {
  builder_.AppendFormatV(format, arguments);
  return this;
}

IRZMutableString* MutableString::InsertChars(std::int32_t index, const UniChar* units,
                                             std::int64_t count) {
  builder_.InsertChars(index, units, count);
  return this;
}

IRZMutableString* MutableString::InsertChars(std::int32_t index, const UniChar* text) {
  // Needed before UnitLength, which reads through the pointer.
  CheckNotNull(text);
  // The length runs to the first NUL: for the units a, b, NUL, c only a and b are inserted.
  builder_.InsertChars(index, text, UnitLength(text));
  return this;
}

IRZMutableString* MutableString::InsertString(std::int32_t index, const IRZString* string,
                                              RZRange range) {
  builder_.InsertString(index, string, range);
  return this;
}

IRZMutableString* MutableString::InsertString(std::int32_t index, const IRZString* string) {
  // Has to come first, since the range below is built by calling GetLength on string.
  CheckNotNull(string);
  builder_.InsertString(index, string, RZRange{0, string->GetLength()});
  return this;
}

IRZMutableString* MutableString::Delete(RZRange range) {
  builder_.Delete(range);
  return this;
}

IRZMutableString* MutableString::Clear() {
  builder_.Clear();
  return this;
}

IRZMutableString* MutableString::Trim() {
  builder_.Trim();
  return this;
}

IRZMutableString* MutableString::Replace(RZRange range, const IRZString* string) {
  builder_.Replace(range, string);
  return this;
}

// Passing the full current length takes the whole text, not just a leading part.
UTF16String* MutableString::TakeString() { return builder_.TakeString(builder_.GetLength()); }

}  // namespace data
}  // namespace rzfoundation
