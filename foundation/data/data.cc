/*
 * Places the bytes directly behind the object in one block, which is why BytesOf and GetData both
 * skip sizeof(Data).
 */
#include "foundation/data/data.h"

#include "foundation/data/checks.h"

namespace rzfoundation {
namespace data {

std::size_t Data::BlockSize(std::size_t capacity) { return sizeof(Data) + capacity; }

std::uint8_t* Data::BytesOf(void* block) {
  return static_cast<std::uint8_t*>(block) + sizeof(Data);
}

Data* Data::Adopt(void* block, std::size_t capacity, std::uint32_t length) {
  // Checked before the object is constructed, so a raise leaves the block untouched; a length
  // equal to the capacity passes.
  CheckInsertIndex(length, static_cast<std::int64_t>(capacity));
  return new (block) Data(length);
}

const std::uint8_t* Data::GetData() const {
  return reinterpret_cast<const std::uint8_t*>(this + 1);
}

std::uint64_t Data::GetLength() const { return length_; }

}  // namespace data
}  // namespace rzfoundation
