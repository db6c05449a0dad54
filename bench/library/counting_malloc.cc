/*
 * Replaces the process's allocation functions with ones that count and then forward to the C
 * library. The counters are shared by all threads and change only while the counting flag is on.
 * Starting clears them before raising the flag; stopping lowers it before copying them.
 */
#include "counting_malloc.h"

#include <errno.h>
#include <stddef.h>
#include <stdlib.h>

#include <atomic>

// The C library's allocator under its own names.
extern "C" {
// Forwarding to the plain names would call the replacements below again without end.
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* block, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
void __libc_free(void* block);
}

namespace bench {
namespace {

// These atomics are initialized at compile time, so allocations made before main's static
// constructors find them ready.
std::atomic<bool> counting{false};
std::atomic<std::uint64_t> allocations{0};
std::atomic<std::uint64_t> reallocations{0};
std::atomic<std::uint64_t> frees{0};
std::atomic<std::uint64_t> bytes{0};

void Count(std::atomic<std::uint64_t>& counter, size_t size) {
  // Relaxed order is enough, as each counter needs only atomic additions and guards no other data.
  if (!counting.load(std::memory_order_relaxed)) return;
  counter.fetch_add(1, std::memory_order_relaxed);
  bytes.fetch_add(size, std::memory_order_relaxed);
}

}  // namespace

void StartCountingAllocations() {
  allocations = 0;
  reallocations = 0;
  frees = 0;
  bytes = 0;
  counting = true;
}

AllocationCount StopCountingAllocations() {
  counting = false;
  AllocationCount count;
  count.allocations = allocations;
  count.reallocations = reallocations;
  count.frees = frees;
  count.bytes = bytes;
  return count;
}

}  // namespace bench

extern "C" {

void* malloc(size_t size) noexcept {
  bench::Count(bench::allocations, size);
  return __libc_malloc(size);
}

void* calloc(size_t count, size_t size) noexcept {
  bench::Count(bench::allocations, count * size);
  return __libc_calloc(count, size);
}

void* realloc(void* block, size_t size) noexcept {
  // realloc of null acts as malloc and is counted as one.
  bench::Count(block == nullptr ? bench::allocations : bench::reallocations, size);
  return __libc_realloc(block, size);
}

void free(void* block) noexcept {
  // Size 0 leaves the byte total alone, so bytes measures requests, not live memory.
  if (block != nullptr) bench::Count(bench::frees, 0);
  __libc_free(block);
}

void* memalign(size_t alignment, size_t size) noexcept {
  bench::Count(bench::allocations, size);
  return __libc_memalign(alignment, size);
}

// memalign does the counting, so counting here too would double it.
void* aligned_alloc(size_t alignment, size_t size) noexcept { return memalign(alignment, size); }

int posix_memalign(void** block, size_t alignment, size_t size) noexcept {
  void* allocated = memalign(alignment, size);
  // The error is the return value, and the caller's pointer is left untouched.
  if (allocated == nullptr) return ENOMEM;
  *block = allocated;
  return 0;
}

}  // extern "C"
