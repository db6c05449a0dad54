#include "foundation/base/rz_memory.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "foundation/base/block_cache.h"
#include "foundation/base/raise.h"
#include "foundation/base/thread_caches.h"
#include "foundation/base/type.h"

namespace rzfoundation {
namespace base {

namespace {

// Uninitialised, null when the heap has no room. Small blocks come from the
// calling thread's cache where the heap is cached.
void* AllocateBlock(std::size_t size) {
  if (kHeapIsCached && size <= BlockCache::kLargestClass) return AllocateCached(size);
  return std::malloc(size);
}

void* AllocateZeroed(std::size_t size) {
  if (!kHeapIsCached || size > BlockCache::kLargestClass) return std::calloc(1, size);
  void* block = AllocateCached(size);
  if (block != nullptr) std::memset(block, 0, size);
  return block;
}

void FreeBlock(void* block) {
  if (kHeapIsCached) {
    FreeCached(block);
  } else {
    std::free(block);
  }
}

}  // namespace

// Every counted class derives from IRZType along its primary base chain, so
// the count word sits at the same place in every block. The store comes
// before the constructor, so no object is there yet for the sanitizer's
// type check to find.
__attribute__((no_sanitize("vptr"))) void* RZMemory::StoreCount(void* block, std::int32_t count) {
  reinterpret_cast<IRZType*>(block)->count_.store(count, std::memory_order_relaxed);
  return block;
}

RZMemory::~RZMemory() noexcept(false) = default;

void* RZMemory::operator new(std::size_t size) {
  void* block = AllocateBlock(size);
  if (block == nullptr) RaiseOutOfMemory();
  return StoreCount(block, 1);
}

void* RZMemory::operator new(std::size_t size, std::size_t extra) {
  void* block = AllocateZeroed(size + extra);
  if (block == nullptr) RaiseOutOfMemory();
  return StoreCount(block, 1);
}

void* RZMemory::operator new(std::size_t, void* where) noexcept { return StoreCount(where, 1); }

void* RZMemory::operator new(std::size_t, StaticStorage, void* where) noexcept {
  return StoreCount(where, kImmortalCount);
}

void RZMemory::operator delete(void* block) noexcept { FreeBlock(block); }
void RZMemory::operator delete(void* block, std::size_t) noexcept { FreeBlock(block); }
void RZMemory::operator delete(void*, void*) noexcept {}
void RZMemory::operator delete(void*, StaticStorage, void*) noexcept {}

void* AllocateMemory(std::size_t size) {
  void* block = AllocateZeroed(size);
  if (block == nullptr && size != 0) RaiseOutOfMemory();
  return block;
}

void FreeMemory(void* block) { FreeBlock(block); }

void* TryAllocateMemory(std::size_t size) noexcept { return AllocateBlock(size); }

void* NewMemory(std::size_t size) {
  void* block = AllocateBlock(size);
  if (block == nullptr) throw std::bad_alloc();
  return block;
}

void* ReallocateMemory(void* block, std::size_t size) {
  if (block != nullptr && size == 0) {
    FreeBlock(block);
    return nullptr;
  }
  void* resized = std::realloc(block, size);
  if (resized == nullptr && size != 0) RaiseOutOfMemory();
  return resized;
}

}  // namespace base
}  // namespace rzfoundation
