// LocalAllocator: the Win32 local heap, for blocks the system hands out to be
// given back with LocalFree.
#ifndef FOUNDATION_BASE_LOCAL_ALLOCATOR_H_
#define FOUNDATION_BASE_LOCAL_ALLOCATOR_H_

#include "foundation/base/allocator.h"

namespace rzfoundation {
namespace win32 {

class LocalAllocator : public base::IRZAllocator {
 public:
  static LocalAllocator* Shared();

  void* Allocate(std::size_t size) override;
  void Free(void* block) override;
  void* Reallocate(void* block, std::size_t size) override;
};

}  // namespace win32
}  // namespace rzfoundation

#endif  // FOUNDATION_BASE_LOCAL_ALLOCATOR_H_
