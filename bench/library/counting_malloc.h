// A count of the heap allocations that every thread of the process makes
// while counting is on. The benchmark binary defines malloc and its
// relatives, so that the client library's calls (its own, and those of the
// C and C++ runtimes it uses) reach them too; they pass everything on to the
// C library's allocator.
#ifndef BENCH_LIBRARY_COUNTING_MALLOC_H_
#define BENCH_LIBRARY_COUNTING_MALLOC_H_

#include <cstdint>

namespace bench {

struct AllocationCount {
  std::uint64_t allocations = 0;    // malloc, calloc, the aligned forms, realloc of null
  std::uint64_t reallocations = 0;  // realloc of a block
  std::uint64_t frees = 0;          // free of a block
  std::uint64_t bytes = 0;          // requested by the allocations and reallocations
};

// Only one count runs at a time.
void StartCountingAllocations();
AllocationCount StopCountingAllocations();

}  // namespace bench

#endif  // BENCH_LIBRARY_COUNTING_MALLOC_H_
