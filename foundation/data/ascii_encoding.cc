/*
 * Converts between UTF-16 units and bytes one for one, so a single counter is the position in both
 * source and destination and also both results. With a null destination the loops only count, and
 * destinationSize is ignored.
 */
#include "foundation/data/ascii_encoding.h"

#include "foundation/data/literal.h"

namespace rzfoundation {
namespace data {

ASCII* ASCII::Instance() { return base::StaticInstance<ASCII>(); }

std::int64_t ASCII::Encode(const UniChar* units, std::int64_t count, std::uint8_t substitute,
                           std::uint8_t* destination, std::int64_t destinationSize,
                           std::int64_t* bytesWritten) const {
  std::int64_t consumed = 0;
  for (; consumed < count; ++consumed) {
    // Tested before the unit is examined, so a full destination ends the run and the unit at this
    // position stays unconsumed.
    if (destination != nullptr && consumed == destinationSize) break;
    const UniChar unit = units[consumed];
    // With substitute 0x3F the units 0x41 0xE9 become the bytes 41 3F and 2 is returned; with
    // substitute 0 only 41 is written and 1 is returned.
    if (unit > 0x7F && substitute == 0) break;
    if (destination != nullptr) {
      destination[consumed] = unit <= 0x7F ? static_cast<std::uint8_t>(unit) : substitute;
    }
  }
  *bytesWritten = consumed;
  return consumed;
}

std::int64_t ASCII::Decode(const std::uint8_t* bytes, std::int64_t count, UniChar* destination,
                           std::int64_t destinationSize, std::int64_t* unitsWritten) const {
  std::int64_t consumed = 0;
  for (; consumed < count; ++consumed) {
    if (destination != nullptr) {
      if (consumed == destinationSize) break;
      destination[consumed] = bytes[consumed];
    }
  }
  *unitsWritten = consumed;
  return consumed;
}

std::int64_t ASCII::MaxBytes(std::int64_t count) const { return count; }

bool ASCII::IsASCIICompatible() const { return true; }

bool ASCII::IsUnicode() const { return false; }

std::uint32_t ASCII::GetMaxChar() const { return 0x7F; }

RZLiteral* ASCII::GetName() const { return RZ_LITERAL("US-ASCII"); }

}  // namespace data
}  // namespace rzfoundation
