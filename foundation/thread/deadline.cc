#include "foundation/thread/deadline.h"

namespace rzfoundation {
namespace thread {

namespace {

using Clock = std::chrono::steady_clock;

// The longest wait a deadline hands out: about 24 days, the longest finite
// wait of the system's wait calls.
constexpr std::int64_t kLongestWaitMs = 2147483647;

}  // namespace

Deadline::Deadline(double seconds) : end_(Clock::now()) {
  // Converting NaN or a huge value to the clock's count would be undefined.
  if (!(seconds > 0)) return;
  const double limited = seconds < kLongestWaitMs / 1000.0 ? seconds : kLongestWaitMs / 1000.0;
  end_ += std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(limited));
}

std::uint32_t Deadline::RemainingMilliseconds() const {
  const Clock::duration left = end_ - Clock::now();
  if (left <= Clock::duration::zero()) return 0;
  const std::int64_t ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
  return static_cast<std::uint32_t>(ms < kLongestWaitMs ? ms : kLongestWaitMs);
}

}  // namespace thread
}  // namespace rzfoundation
