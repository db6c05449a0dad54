/*
 * Implements checked reads from a unit array whose length the caller supplies, and the length scan
 * for terminated text.
 */
#include "foundation/data/unit_array.h"

#include <cstring>

#include "foundation/data/checks.h"

namespace rzfoundation {
namespace data {

void CopyUnits(const UniChar* units, std::int64_t length, UniChar* destination, RZRange range) {
  CheckRange(range, length);
  CheckBuffer(destination, range.length);
  // An empty copy may come with a null destination, which memcpy must not be given.
  if (range.length == 0) return;
  std::memcpy(destination, units + range.location, range.length * sizeof(UniChar));
}

UniChar UnitAt(const UniChar* units, std::int64_t length, std::int64_t index) {
  CheckIndex(index, length);
  return units[index];
}

std::int64_t UnitLength(const UniChar* text) {
  const UniChar* end = text;
  while (*end != 0) ++end;
  return end - text;
}

}  // namespace data
}  // namespace rzfoundation
