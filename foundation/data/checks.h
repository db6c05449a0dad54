// The argument checks shared by strings, builders and the other sequences;
// each raises the exception the callers document.
#ifndef FOUNDATION_DATA_CHECKS_H_
#define FOUNDATION_DATA_CHECKS_H_

#include <cstdint>

#include "foundation/base/raise.h"
#include "foundation/data/range.h"

namespace rzfoundation {
namespace data {

// RZOutOfRange unless range lies within count elements.
inline void CheckRange(RZRange range, std::int64_t count) {
  if (!IsValidRange(range, count)) base::RaiseRangeCheckFailure(range, count);
}

// RZOutOfRange unless 0 <= index < count, with the bounds [0:count].
inline void CheckIndex(std::int64_t index, std::int64_t count) {
  if (static_cast<std::uint64_t>(index) >= static_cast<std::uint64_t>(count)) {
    base::RaiseIndexCheckFailure(index, count);
  }
}

// RZOutOfRange unless 0 <= index <= count, with the bounds [0:count+1].
inline void CheckInsertIndex(std::int64_t index, std::int64_t count) {
  if (static_cast<std::uint64_t>(index) > static_cast<std::uint64_t>(count)) {
    base::RaiseIndexOutOfBounds(index, RZRange{0, count + 1});
  }
}

// A buffer of count elements: a negative count raises RZIllegalArgument
// "length < 0", a null buffer with a non-zero count RZNullPtr.
inline void CheckBuffer(const void* buffer, std::int64_t count) {
  if (count != 0 && (count < 0 || buffer == nullptr)) base::RaiseLengthCheckFailure(count);
}

inline void CheckNotNull(const void* pointer) {
  if (pointer == nullptr) base::RaiseNullPtr();
}

}  // namespace data
}  // namespace rzfoundation

#endif  // FOUNDATION_DATA_CHECKS_H_
