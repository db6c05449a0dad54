// IRZAllocator: a source of zero-filled blocks, and scratch blocks that live
// until the current autorelease pool drains.
#ifndef FOUNDATION_BASE_ALLOCATOR_H_
#define FOUNDATION_BASE_ALLOCATOR_H_

#include <cstddef>

#include "foundation/base/type.h"

namespace rzfoundation {
namespace base {

class IRZAllocator : public IRZType {
 public:
  virtual void* Allocate(std::size_t size) = 0;
  virtual void Free(void* block) = 0;
  virtual void* Reallocate(void* block, std::size_t size) = 0;
};

// A block from allocator, freed through it when the calling thread's
// innermost pool drains. A null allocator raises RZNullPtr.
void* AllocateAutoreleased(std::size_t size, IRZAllocator* allocator);

}  // namespace base
}  // namespace rzfoundation

#endif  // FOUNDATION_BASE_ALLOCATOR_H_
