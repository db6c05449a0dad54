// The wait time of every timed wait of the library, from seconds.
#ifndef FOUNDATION_THREAD_TO_MILLISECONDS_H_
#define FOUNDATION_THREAD_TO_MILLISECONDS_H_

#include <cstdint>

namespace rzfoundation {
namespace thread {

// The system's wait time without limit.
inline constexpr std::uint32_t kInfiniteWait = 0xFFFFFFFFu;

// seconds * 1000 truncated toward zero; kInfiniteWait when that is above
// 2147483647. Times that are not positive (and NaN) wait 0 milliseconds.
std::uint32_t ToMilliseconds(double seconds);

}  // namespace thread
}  // namespace rzfoundation

#endif  // FOUNDATION_THREAD_TO_MILLISECONDS_H_
