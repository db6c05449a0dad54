/*
 * Turns a channel's partial reads into one exact read by asking again for the rest until it has
 * arrived.
 */
#include "foundation/io/read_fully.h"

#include "foundation/base/raise.h"
#include "foundation/data/checks.h"
#include "foundation/io/channel.h"

namespace rzfoundation {
namespace io {

void ReadFully(IRZChannel* channel, void* buffer, std::int64_t length) {
  data::CheckBuffer(buffer, length);
  auto* next = static_cast<std::uint8_t*>(buffer);
  for (std::int64_t remaining = length; remaining > 0;) {
    const std::int64_t received = channel->Read(next, remaining);
    // Bytes received before the early end are already taken from the channel and stay in the
    // buffer.
    if (received == 0) base::RaiseEndOfFile("<End Of File>");
    next += received;
    remaining -= received;
  }
}

}  // namespace io
}  // namespace rzfoundation
