// The constants of the stream between the library and the agent, which both
// ends must agree on.
#ifndef FOUNDATION_NCOMM_STREAM_CONSTANTS_H_
#define FOUNDATION_NCOMM_STREAM_CONSTANTS_H_

#include <cstddef>
#include <cstdint>

namespace rzfoundation {
namespace ncomm {

inline constexpr std::uint32_t kProtocol = 300;

// What each end sends first: the stream tag "RZNC", then kProtocol as an
// unsigned 32-bit big-endian number.
inline constexpr std::size_t kStreamTagLength = 4;
inline constexpr std::uint8_t kStreamOpening[8] = {'R', 'Z', 'N', 'C', 0x00, 0x00, 0x01, 0x2C};
static_assert((std::uint32_t{kStreamOpening[4]} << 24 | std::uint32_t{kStreamOpening[5]} << 16 |
               std::uint32_t{kStreamOpening[6]} << 8 | kStreamOpening[7]) == kProtocol,
              "the opening carries the protocol");

// Of the buffered reader and the buffered writer over the pipe, at each end.
inline constexpr std::int64_t kStreamBufferSize = 8192;

}  // namespace ncomm
}  // namespace rzfoundation

#endif  // FOUNDATION_NCOMM_STREAM_CONSTANTS_H_
