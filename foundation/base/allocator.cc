#include "foundation/base/allocator.h"

#include "foundation/base/raise.h"
#include "foundation/base/ref.h"

namespace rzfoundation {
namespace base {

namespace {

// Owns one block of an allocator and gives it back when released.
class AllocatedBlock final : public IRZType {
 public:
  AllocatedBlock(void* block, IRZAllocator* allocator)
      : block_(block), allocator_(IRZType::Retain(allocator)) {}
  ~AllocatedBlock() override {
    allocator_->Free(block_);
    IRZType::Release(allocator_);
  }

 private:
  void* block_;
  IRZAllocator* allocator_;
};

}  // namespace

void* AllocateAutoreleased(std::size_t size, IRZAllocator* allocator) {
  if (allocator == nullptr) RaiseNullPtr();
  void* block = allocator->Allocate(size);
  RZRef<AllocatedBlock> owner;
  try {
    owner.Reset(new AllocatedBlock(block, allocator));
  } catch (...) {
    allocator->Free(block);
    throw;
  }
  owner.AutoRelease();
  return block;
}

}  // namespace base
}  // namespace rzfoundation
