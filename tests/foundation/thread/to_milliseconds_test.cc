/*
 * Runs ToMilliseconds over a table: fractions are cut off, so 0.0015 s gives 1, negative and NaN
 * waits give 0, and a wait above 2147483647 ms, infinity included, becomes kInfiniteWait.
 */
#include "foundation/thread/to_milliseconds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace rzfoundation {
namespace thread {
namespace {

TEST(ToMillisecondsTest, TruncatesUpToTheLongestFiniteWait) {
  const struct {
    double seconds;
    std::uint32_t milliseconds;
  } cases[] = {
      {0, 0},
      {0.0009, 0},
      {0.0015, 1},
      {1.5, 1500},
      {2147483.647, 2147483647u},
      {2147483.6475, kInfiniteWait},
      {1e300, kInfiniteWait},
      {std::numeric_limits<double>::infinity(), kInfiniteWait},
      {-1, 0},
      {std::nan(""), 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ToMilliseconds(c.seconds), c.milliseconds) << c.seconds;
  }
}

}  // namespace
}  // namespace thread
}  // namespace rzfoundation
