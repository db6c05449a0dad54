// Deadline: a point in time a number of seconds from its making, on the
// system's monotonic clock, for waits that together may last no longer than
// one limit.
#ifndef FOUNDATION_THREAD_DEADLINE_H_
#define FOUNDATION_THREAD_DEADLINE_H_

#include <chrono>
#include <cstdint>

namespace rzfoundation {
namespace thread {

class Deadline {
 public:
  // seconds from now; a time that is not positive (or NaN) has passed
  // already.
  explicit Deadline(double seconds);

  // The milliseconds left, rounded up so that a wait of them ends at or
  // after the deadline; 0 once it has passed, at most 2147483647.
  std::uint32_t RemainingMilliseconds() const;

 private:
  std::chrono::steady_clock::time_point end_;
};

}  // namespace thread
}  // namespace rzfoundation

#endif  // FOUNDATION_THREAD_DEADLINE_H_
