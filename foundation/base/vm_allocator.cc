/*
 * Hands out whole read-write pages from the system, reserved and committed in one step; resizing
 * is refused with an exception.
 */
#include "foundation/base/vm_allocator.h"

#include "foundation/base/raise.h"
#include "foundation/base/static_instance.h"
#include "foundation/system/win32_calls.h"
#include "platform/win32.h"

namespace rzfoundation {
namespace base {

WinVMAlloc* WinVMAlloc::Shared() { return StaticInstance<WinVMAlloc>(); }

void* WinVMAlloc::Allocate(std::size_t size) {
  // VirtualAlloc rejects size 0, so an empty request asks for one byte and still gets a page.
  return win32::VirtualAlloc(nullptr, size == 0 ? 1 : size, MEM_RESERVE | MEM_COMMIT,
                             PAGE_READWRITE);
}

void WinVMAlloc::Free(void* block) {
  // MEM_RELEASE requires size 0 and the base address that Allocate returned.
  if (block != nullptr) win32::VirtualFree(block, 0, MEM_RELEASE);
}

void* WinVMAlloc::Reallocate(void*, std::size_t) {
  RaiseUnsupportedOperation("rzfoundation::base::WinVMAlloc::Reallocate");
}

}  // namespace base
}  // namespace rzfoundation
