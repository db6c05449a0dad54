// ReadPayloadBlock: the bytes of a string or byte-data item, read into a
// block of their own. The length comes from the peer, so beyond an ordinary
// size the block grows with the bytes that actually arrive instead of being
// allocated at the announced size up front.
#ifndef FOUNDATION_IO_PAYLOAD_BLOCK_H_
#define FOUNDATION_IO_PAYLOAD_BLOCK_H_

#include <cstddef>
#include <cstdint>

namespace rzfoundation {
namespace io {

class IRZChannel;

// Where the payload sits in a block: the block size for a payload capacity,
// and the address of the payload inside a block.
struct PayloadLayout {
  std::size_t (*blockSize)(std::size_t capacity);
  std::uint8_t* (*payloadOf)(void* block);
};

// Payloads up to this size are read into one block allocated at its full
// size; longer ones arrive in reads of at most this size each.
inline constexpr std::size_t kPayloadChunk = std::size_t{1} << 20;

// Reads length bytes from input into a new block from base::AllocateMemory,
// with a capacity of exactly length, and hands the block to the caller. On
// failure the block is freed and the exception passed on.
void* ReadPayloadBlock(IRZChannel* input, std::size_t length, const PayloadLayout& layout);

}  // namespace io
}  // namespace rzfoundation

#endif  // FOUNDATION_IO_PAYLOAD_BLOCK_H_
