// TransferLength: how much of a request one system transfer can take.
#ifndef FOUNDATION_IO_TRANSFER_LENGTH_H_
#define FOUNDATION_IO_TRANSFER_LENGTH_H_

#include <algorithm>
#include <cstdint>
#include <limits>

namespace rzfoundation {
namespace io {

// The system's transfers take 32-bit counts; a longer request is served in
// part, as any channel may.
inline std::uint32_t TransferLength(std::int64_t length) {
  return static_cast<std::uint32_t>(
      std::min<std::int64_t>(length, std::numeric_limits<std::uint32_t>::max()));
}

}  // namespace io
}  // namespace rzfoundation

#endif  // FOUNDATION_IO_TRANSFER_LENGTH_H_
