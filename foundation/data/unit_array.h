// Reads from a plain run of UTF-16 code units with the checks of the string
// interface; shared by the strings that keep their units in one array.
#ifndef FOUNDATION_DATA_UNIT_ARRAY_H_
#define FOUNDATION_DATA_UNIT_ARRAY_H_

#include <cstdint>

#include "foundation/base/type.h"
#include "foundation/data/range.h"

namespace rzfoundation {
namespace data {

// GetChars over units[0, length).
void CopyUnits(const UniChar* units, std::int64_t length, UniChar* destination, RZRange range);
// CharAt over units[0, length).
UniChar UnitAt(const UniChar* units, std::int64_t length, std::int64_t index);
// The number of units before the NUL.
std::int64_t UnitLength(const UniChar* text);

}  // namespace data
}  // namespace rzfoundation

#endif  // FOUNDATION_DATA_UNIT_ARRAY_H_
