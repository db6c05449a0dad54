/*
 * Reads a payload of known length into a heap block that begins at one chunk or less and grows as
 * bytes arrive, with the caller's layout supplying block sizes and payload addresses.
 */
#include "foundation/io/payload_block.h"

#include <algorithm>

#include "foundation/base/rz_memory.h"
#include "foundation/io/read_fully.h"

namespace rzfoundation {
namespace io {

void* ReadPayloadBlock(IRZChannel* input, std::size_t length, const PayloadLayout& layout) {
  std::size_t capacity = std::min(length, kPayloadChunk);
  void* block = base::AllocateMemory(layout.blockSize(capacity));
  try {
    for (std::size_t received = 0; received < length;) {
      if (received == capacity) {
        // Doubling keeps the copying linear while the block stays within
        // twice what has arrived.
        capacity = std::min(length, 2 * capacity);
        // The block may move, so payloadOf is asked again for each read. For 2.5 MiB the capacity
        // goes 1, 2, 2.5 MiB and ends at exactly length.
        block = base::ReallocateMemory(block, layout.blockSize(capacity));
      }
      const std::size_t chunk = std::min(capacity - received, kPayloadChunk);
      ReadFully(input, layout.payloadOf(block) + received, static_cast<std::int64_t>(chunk));
      received += chunk;
    }
  } catch (...) {
    base::FreeMemory(block);
    throw;
  }
  return block;
}

}  // namespace io
}  // namespace rzfoundation
