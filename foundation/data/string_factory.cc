#include "foundation/data/string_factory.h"

#include <cstdint>
#include <cstring>

#include "foundation/base/raise.h"
#include "foundation/base/rz_memory.h"
#include "foundation/data/checks.h"
#include "foundation/data/encoding.h"
#include "foundation/data/mutable_utf16_string.h"
#include "foundation/data/unit_array.h"
#include "foundation/data/utf16_string.h"
#include "foundation/data/utf8_encoding.h"

namespace rzfoundation {
namespace data {

namespace {

constexpr std::int64_t kUncountedBytes = 1024;

}  // namespace

UTF16String* CreateStringWithChars(const UniChar* units, std::int64_t count) {
  CheckBuffer(units, count);
  if (count > INT32_MAX) base::RaiseOutOfMemory();
  return UTF16String::Create(units, static_cast<std::int32_t>(count));
}

UTF16String* StringWithChars(const UniChar* units, std::int64_t count) {
  return IRZType::AutoRelease(CreateStringWithChars(units, count));
}

UTF16String* CreateStringWithUTF16(const UniChar* text) {
  CheckNotNull(text);
  return CreateStringWithChars(text, UnitLength(text));
}

UTF16String* StringWithUTF16(const UniChar* text) {
  return IRZType::AutoRelease(CreateStringWithUTF16(text));
}

UTF16String* CreateStringWithBytes(const void* bytes, std::int64_t count, IRZEncoding* encoding) {
  CheckBuffer(bytes, count);
  CheckNotNull(encoding);
  const auto* input = static_cast<const std::uint8_t*>(bytes);
  // The text is decoded once, in place, into a block that is never resized.
  // No encoding makes more than one unit of a byte, so short text takes its
  // byte count as the room and skips the counting pass; longer text is
  // counted, so that its block is no larger than the string.
  const std::int64_t units =
      count <= kUncountedBytes ? count : encoding->DecodedLength(input, count);
  if (units > INT32_MAX) base::RaiseOutOfMemory();
  // Uninitialised: the header, the units and the NUL fill it whole.
  void* block = base::TryAllocateMemory((kUTF16StringHeaderUnits + units + 1) * sizeof(UniChar));
  if (block == nullptr) base::RaiseOutOfMemory();
  std::int64_t written;
  const std::int64_t consumed = encoding->Decode(
      input, count, static_cast<UniChar*>(block) + kUTF16StringHeaderUnits, units, &written);
  if (consumed != count) {
    base::FreeMemory(block);
    base::RaiseIllegalArgument("decode failed");
  }
  return UTF16String::Adopt(block, static_cast<std::int32_t>(written));
}

UTF16String* StringWithUTF8(const char* text) {
  CheckNotNull(text);
  return IRZType::AutoRelease(CreateStringWithBytes(text, std::strlen(text), UTF8::Instance()));
}

IRZMutableString* CreateMutableString(std::int32_t capacity) {
  if (capacity < 0) base::RaiseSizeCheckFailure();
  return new MutableString(capacity);
}

IRZMutableString* MutableStringWithCapacity(std::int32_t capacity) {
  return IRZType::AutoRelease(CreateMutableString(capacity));
}

IRZMutableString* MutableCopy(const IRZString* string) {
  CheckNotNull(string);
  return MutableStringWithCapacity(0)->Append(string);
}

}  // namespace data
}  // namespace rzfoundation
