// Data: byte data that keeps its bytes in the same allocation as the object,
// so a block read from the wire costs one allocation.
#ifndef FOUNDATION_DATA_DATA_H_
#define FOUNDATION_DATA_DATA_H_

#include <cstddef>
#include <cstdint>

#include "foundation/data/byte_data.h"

namespace rzfoundation {
namespace data {

class Data final : public IRZData {
 public:
  // The size of a block for Adopt with room for capacity bytes.
  static std::size_t BlockSize(std::size_t capacity);
  // Where the bytes go inside such a block.
  static std::uint8_t* BytesOf(void* block);
  // Turns block, a zeroed block of BlockSize(capacity) bytes from
  // base::AllocateMemory whose bytes are filled in, into a Data of length
  // bytes with one count for the caller. A length beyond the capacity raises
  // RZOutOfRange and leaves the block to the caller.
  static Data* Adopt(void* block, std::size_t capacity, std::uint32_t length);

  const std::uint8_t* GetData() const override;
  std::uint64_t GetLength() const override;

 private:
  explicit Data(std::uint32_t length) : length_(length) {}

  const std::uint32_t length_;
};

}  // namespace data
}  // namespace rzfoundation

#endif  // FOUNDATION_DATA_DATA_H_
