// RZRange: a span of a sequence (string units, list items, bytes).
#ifndef FOUNDATION_DATA_RANGE_H_
#define FOUNDATION_DATA_RANGE_H_

#include <cstdint>

namespace rzfoundation {
namespace data {

struct RZRange {
  std::int64_t location;
  std::int64_t length;
};

// The result of a search that found nothing.
inline constexpr RZRange kNotFound{-1, 0};

// Valid for n elements when location <= n and length <= n - location, both
// compared unsigned, so a negative field is never valid.
inline bool IsValidRange(RZRange range, std::int64_t n) {
  const auto location = static_cast<std::uint64_t>(range.location);
  const auto count = static_cast<std::uint64_t>(n);
  return location <= count && static_cast<std::uint64_t>(range.length) <= count - location;
}

}  // namespace data
}  // namespace rzfoundation

#endif  // FOUNDATION_DATA_RANGE_H_
