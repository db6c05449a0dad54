/*
 * Ties a block to the life of an object, holding a count of the allocator so that it still exists
 * when the block is returned.
 */
#include "foundation/data/data_wrapper.h"

#include "foundation/data/checks.h"

namespace rzfoundation {
namespace data {

DataWrapper* DataWrapper::Create(void* bytes, std::int64_t length, base::IRZAllocator* allocator) {
  // Both checks stand outside the try, so when one raises the caller still owns the block.
  CheckBuffer(bytes, length);
  CheckNotNull(allocator);
  try {
    return new DataWrapper(bytes, length, allocator);
  } catch (...) {
    // Without a constructed wrapper no destructor will run, so the block is freed here.
    allocator->Free(bytes);
    throw;
  }
}

DataWrapper* DataWrapper::CreateAutoreleased(void* bytes, std::int64_t length,
                                             base::IRZAllocator* allocator) {
  return IRZType::AutoRelease(Create(bytes, length, allocator));
}

DataWrapper::DataWrapper(void* bytes, std::int64_t length, base::IRZAllocator* allocator)
    : allocator_(IRZType::Retain(allocator)),
      length_(length),
      bytes_(static_cast<std::uint8_t*>(bytes)) {}

DataWrapper::~DataWrapper() {
  // The block goes first, since the release may drop the allocator's last count.
  allocator_->Free(bytes_);
  IRZType::Release(allocator_);
}

const std::uint8_t* DataWrapper::GetData() const { return bytes_; }

std::uint64_t DataWrapper::GetLength() const { return static_cast<std::uint64_t>(length_); }

}  // namespace data
}  // namespace rzfoundation
