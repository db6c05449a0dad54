#include "foundation/thread/to_milliseconds.h"

namespace rzfoundation {
namespace thread {

namespace {

// The longest wait that is not taken for "no limit".
constexpr double kLongestFiniteWait = 2147483647.0;

}  // namespace

std::uint32_t ToMilliseconds(double seconds) {
  const double milliseconds = seconds * 1000;
  if (milliseconds > kLongestFiniteWait) return kInfiniteWait;
  // Converting a negative or NaN double would be undefined.
  if (!(milliseconds > 0)) return 0;
  return static_cast<std::uint32_t>(milliseconds);
}

}  // namespace thread
}  // namespace rzfoundation
