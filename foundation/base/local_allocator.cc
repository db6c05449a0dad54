/*
 * Serves zero-filled blocks from the Win32 local heap through one immortal instance, and turns a
 * failed request for a non-zero size into RZOutOfMemory.
 */
#include "foundation/base/local_allocator.h"

#include "foundation/base/raise.h"
#include "foundation/base/static_instance.h"
#include "platform/win32.h"

namespace rzfoundation {
namespace win32 {

LocalAllocator* LocalAllocator::Shared() { return base::StaticInstance<LocalAllocator>(); }

void* LocalAllocator::Allocate(std::size_t size) {
  void* block = ::LocalAlloc(LMEM_ZEROINIT, size);
  if (block == nullptr && size != 0) base::RaiseOutOfMemory();
  return block;
}

void LocalAllocator::Free(void* block) { ::LocalFree(block); }

void* LocalAllocator::Reallocate(void* block, std::size_t size) {
  void* resized = ::LocalReAlloc(block, size, LMEM_ZEROINIT);
  // After a failure the old block is still allocated, so the caller must still free it.
  if (resized == nullptr && size != 0) base::RaiseOutOfMemory();
  return resized;
}

}  // namespace win32
}  // namespace rzfoundation
