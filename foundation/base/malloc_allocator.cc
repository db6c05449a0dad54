/*
 * Puts the C heap behind the allocator interface by forwarding to the raw memory functions, which
 * also do the failure checks.
 */
#include "foundation/base/malloc_allocator.h"

#include "foundation/base/rz_memory.h"
#include "foundation/base/static_instance.h"

namespace rzfoundation {
namespace base {

Malloc* Malloc::Shared() { return StaticInstance<Malloc>(); }

void* Malloc::Allocate(std::size_t size) { return AllocateMemory(size); }

void Malloc::Free(void* block) { FreeMemory(block); }

// Bytes gained by growing are not zeroed, unlike those of Allocate.
void* Malloc::Reallocate(void* block, std::size_t size) { return ReallocateMemory(block, size); }

}  // namespace base
}  // namespace rzfoundation
