// Double to integer conversion that is defined for every double, so hashes
// and accessors never meet the undefined cases of a plain cast.
#ifndef FOUNDATION_DATA_TRUNCATION_H_
#define FOUNDATION_DATA_TRUNCATION_H_

#include <cmath>
#include <cstdint>
#include <limits>

namespace rzfoundation {
namespace data {

// Truncated toward zero; beyond the 64-bit range the nearest bound, NaN 0.
inline std::int64_t TruncateToInt64(double value) {
  constexpr double kTwoTo63 = 9223372036854775808.0;
  if (std::isnan(value)) return 0;
  if (value >= kTwoTo63) return std::numeric_limits<std::int64_t>::max();
  if (value < -kTwoTo63) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(value);
}

}  // namespace data
}  // namespace rzfoundation

#endif  // FOUNDATION_DATA_TRUNCATION_H_
