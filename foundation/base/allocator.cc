/*
 * Allocates a block, then hands it with its size and allocator to an autoreleased DataWrapper,
 * which ties the block to the current pool.
 */
#include "foundation/base/allocator.h"

#include "foundation/base/raise.h"
#include "foundation/data/data_wrapper.h"

namespace rzfoundation {
namespace base {

void* AllocateAutoreleased(std::size_t size, IRZAllocator* allocator) {
  if (allocator == nullptr) RaiseNullPtr();
  void* block = allocator->Allocate(size);
  data::DataWrapper::CreateAutoreleased(block, static_cast<std::int64_t>(size), allocator);
  return block;
}

}  // namespace base
}  // namespace rzfoundation
