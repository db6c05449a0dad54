// WinVMAlloc: whole pages from the system's virtual memory, for the buffers
// of the buffered streams. Blocks cannot be resized.
#ifndef FOUNDATION_BASE_VM_ALLOCATOR_H_
#define FOUNDATION_BASE_VM_ALLOCATOR_H_

#include "foundation/base/allocator.h"

namespace rzfoundation {
namespace base {

class WinVMAlloc : public IRZAllocator {
 public:
  static WinVMAlloc* Shared();

  void* Allocate(std::size_t size) override;
  void Free(void* block) override;
  [[noreturn]] void* Reallocate(void* block, std::size_t size) override;
};

}  // namespace base
}  // namespace rzfoundation

#endif  // FOUNDATION_BASE_VM_ALLOCATOR_H_
