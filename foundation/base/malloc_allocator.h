// Malloc: the C heap as an allocator; it serves the scratch texts of strings.
#ifndef FOUNDATION_BASE_MALLOC_ALLOCATOR_H_
#define FOUNDATION_BASE_MALLOC_ALLOCATOR_H_

#include "foundation/base/allocator.h"

namespace rzfoundation {
namespace base {

class Malloc : public IRZAllocator {
 public:
  // The process-wide instance, immortal.
  static Malloc* Shared();

  void* Allocate(std::size_t size) override;
  void Free(void* block) override;
  void* Reallocate(void* block, std::size_t size) override;
};

}  // namespace base
}  // namespace rzfoundation

#endif  // FOUNDATION_BASE_MALLOC_ALLOCATOR_H_
