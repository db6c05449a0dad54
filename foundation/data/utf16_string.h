// UTF16String: an immutable string in one heap block, its code units and a
// NUL stored inline behind the header. The hash is computed once.
#ifndef FOUNDATION_DATA_UTF16_STRING_H_
#define FOUNDATION_DATA_UTF16_STRING_H_

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "foundation/data/string.h"

namespace rzfoundation {
namespace data {

// The block layout: the header, then length + 1 units. A UTF-16 builder
// keeps its heap text in a block of the same layout, so the block can become
// a string without copying the text.
class UTF16Base : public IRZString {
 public:
  // Cached in the header; a string hashing to 0 recomputes it each time.
  std::uint32_t Hash() const override;
  std::int32_t GetLength() const override;
  void GetChars(UniChar* destination, RZRange range) const override;
  UniChar CharAt(std::int32_t index) const override;
  const UniChar* GetUTF16() const override;
  const UniChar* PeekUTF16() const override;

 protected:
  explicit UTF16Base(std::int32_t length) : length_(length), hash_(0) {}

  // The units behind the header.
  UniChar* Units() const;

 private:
  const std::int32_t length_;
  // Racing threads store the same value.
  mutable std::atomic<std::uint32_t> hash_;
};

class UTF16String final : public UTF16Base {
 public:
  // An owned string with a copy of units.
  static UTF16String* Create(const UniChar* units, std::int32_t length);
  // Makes the heap block a string of length units: the units are already in
  // place behind the room for the header, and the block holds one more unit
  // for the NUL. Count 1.
  static UTF16String* Adopt(void* block, std::int32_t length);

  // Itself, retained.
  UTF16String* Clone() const override;

 private:
  explicit UTF16String(std::int32_t length) : UTF16Base(length) {}
};

// The header of a block counted in units.
inline constexpr std::size_t kUTF16StringHeaderUnits = sizeof(UTF16String) / sizeof(UniChar);
static_assert(sizeof(UTF16String) % sizeof(UniChar) == 0, "units follow the header directly");

}  // namespace data
}  // namespace rzfoundation

#endif  // FOUNDATION_DATA_UTF16_STRING_H_
