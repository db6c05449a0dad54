/*
 * Gives byte data of every class one notion of equality, hash and description, built only on
 * GetData and GetLength. Equal contents give equal hashes, while runs that differ only after the
 * hashed prefix share one.
 */
#include "foundation/data/byte_data.h"

#include <algorithm>
#include <cstring>

#include "foundation/data/string_appender.h"

namespace rzfoundation {
namespace data {

namespace {

constexpr std::uint64_t kHashedBytes = 16;
// From this length on, only the first 16 and the last 8 bytes are dumped.
constexpr std::uint64_t kAbbreviatedLength = 24;
constexpr std::uint64_t kDumpedHead = 16;
constexpr std::uint64_t kDumpedTail = 8;

void AppendHex(IRZStringAppender& appender, const std::uint8_t* bytes, std::uint64_t count) {
  for (std::uint64_t i = 0; i < count; ++i) appender.AppendFormat("%02x", bytes[i]);
}

}  // namespace

bool IRZData::Equals(const IRZType* other) const {
  if (other == this) return true;
  const auto* data = dynamic_cast<const IRZData*>(other);
  if (data == nullptr) return false;
  const std::uint64_t length = GetLength();
  // Comparing lengths first keeps memcmp within both runs, and empty data never passes its pointer
  // to memcmp.
  return data->GetLength() == length &&
         (length == 0 || std::memcmp(data->GetData(), GetData(), length) == 0);
}

std::uint32_t IRZData::Hash() const {
  const std::uint8_t* bytes = GetData();
  const std::uint64_t count = std::min(GetLength(), kHashedBytes);
  std::uint32_t hash = 0;
  for (std::uint64_t i = 0; i < count; ++i) {
    hash = (hash << 4) + bytes[i];
    // The top four bits are folded into bits 4 to 7 and then cleared, so 0x50000000 contributes
    // 0x50 and the hash stays below 2^28. The next shift by 4 therefore loses no bits.
    const std::uint32_t high = hash & 0xF0000000u;
    if (high != 0) hash ^= high >> 24;
    hash &= ~high;
  }
  return hash;
}

void IRZData::Describe(IRZStringAppender& appender) const {
  IRZType::Describe(appender);
  const std::uint8_t* bytes = GetData();
  const std::uint64_t length = GetLength();
  appender.AppendFormat(" { length = %u, bytes = 0x", static_cast<unsigned int>(length));
  if (length >= kAbbreviatedLength) {
    AppendHex(appender, bytes, kDumpedHead);
    appender.AppendCString(" ... ");
    // Head and tail cannot overlap, as 16 + 8 is the smallest length that gets here. For 30 bytes,
    // 0 to 15 and 22 to 29 are written.
    AppendHex(appender, bytes + length - kDumpedTail, kDumpedTail);
  } else {
    AppendHex(appender, bytes, length);
  }
  appender.AppendCString("}");
}

IRZData* IRZData::Clone() const { return IRZType::Retain(const_cast<IRZData*>(this)); }

}  // namespace data
}  // namespace rzfoundation
