#include "foundation/data/utf16_string.h"

#include <cstring>

#include "foundation/data/unit_array.h"

namespace rzfoundation {
namespace data {

// Units() steps over a UTF16Base, so a field added to UTF16String would overlap the text.
static_assert(sizeof(UTF16String) == sizeof(UTF16Base), "the header is the base's");

UniChar* UTF16Base::Units() const {
  return reinterpret_cast<UniChar*>(const_cast<UTF16Base*>(this) + 1);
}

std::uint32_t UTF16Base::Hash() const {
  std::uint32_t hash = hash_.load(std::memory_order_relaxed);
  if (hash == 0) {
    hash = HashOfUnits(Units(), length_);
    hash_.store(hash, std::memory_order_relaxed);
  }
  return hash;
}

std::int32_t UTF16Base::GetLength() const { return length_; }

void UTF16Base::GetChars(UniChar* destination, RZRange range) const {
  CopyUnits(Units(), length_, destination, range);
}

UniChar UTF16Base::CharAt(std::int32_t index) const { return UnitAt(Units(), length_, index); }

const UniChar* UTF16Base::GetUTF16() const { return Units(); }

const UniChar* UTF16Base::PeekUTF16() const { return Units(); }

UTF16String* UTF16String::Create(const UniChar* units, std::int32_t length) {
  // Three units ask for (3 + 1) * 2 = 8 bytes behind the header.
  const std::size_t extra = (static_cast<std::size_t>(length) + 1) * sizeof(UniChar);
  auto* string = new (extra) UTF16String(length);
  // An empty string never reads units.
  if (length > 0) std::memcpy(string->Units(), units, length * sizeof(UniChar));
  return string;
}

UTF16String* UTF16String::Adopt(void* block, std::int32_t length) {
  auto* string = new (block) UTF16String(length);
  string->Units()[length] = 0;
  return string;
}

// Sharing is enough because the text never changes.
UTF16String* UTF16String::Clone() const { return IRZType::Retain(const_cast<UTF16String*>(this)); }

}  // namespace data
}  // namespace rzfoundation
