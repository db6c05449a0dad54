#include "foundation/base/block_cache.h"

#include <cstdlib>

namespace rzfoundation {
namespace base {

namespace {

constexpr std::size_t kFineStep = 16;
constexpr std::size_t kFineEnd = 256;
constexpr std::size_t kMiddleStep = 64;
constexpr std::size_t kMiddleEnd = 512;
constexpr std::size_t kCoarseStep = 128;
constexpr std::size_t kCoarseEnd = 1024;
constexpr std::size_t kLargeStep = 256;
// A class's list starts with room for this many blocks, and doubles.
constexpr std::int32_t kFirstStackCapacity = 16;

constexpr std::size_t SizeOfClass(int index) {
  std::size_t size = 0;
  for (int i = 0; i <= index; ++i) {
    size += size < kFineEnd     ? kFineStep
            : size < kMiddleEnd ? kMiddleStep
            : size < kCoarseEnd ? kCoarseStep
                                : kLargeStep;
  }
  return size;
}

static_assert(SizeOfClass(BlockCache::kClassCount - 1) == BlockCache::kLargestClass,
              "the steps end at the largest class");
// A block of the largest class plus less than its step is still kept: the
// C heap rounds a block up by less.
static_assert(SizeOfClass(BlockCache::kClassCount - 1) - SizeOfClass(BlockCache::kClassCount - 2) ==
                  kLargeStep,
              "the largest class's step");

}  // namespace

constexpr BlockCache::Tables BlockCache::MakeTables() {
  Tables tables{};
  for (int index = 0; index < kClassCount; ++index) {
    tables.sizes[index] = SizeOfClass(index);
  }
  for (std::size_t sixteenths = 0; sixteenths < sizeof tables.classOf; ++sixteenths) {
    int index = 0;
    while (tables.sizes[index] < sixteenths * 16) ++index;
    tables.classOf[sixteenths] = static_cast<std::uint8_t>(index);
  }
  for (std::size_t sixteenths = 0; sixteenths < sizeof tables.blockClassOf; ++sixteenths) {
    int floor = -1;
    for (int index = 0; index < BlockCache::kClassCount; ++index) {
      if (tables.sizes[index] <= sixteenths * 16) floor = index;
    }
    tables.blockClassOf[sixteenths] = static_cast<std::int8_t>(floor);
  }
  return tables;
}

const BlockCache::Tables BlockCache::kTables = MakeTables();

bool BlockCache::Grow(Stack& stack) {
  const std::int32_t capacity = stack.capacity == 0 ? kFirstStackCapacity : 2 * stack.capacity;
  void* blocks = std::realloc(stack.blocks, static_cast<std::size_t>(capacity) * sizeof(void*));
  if (blocks == nullptr) return false;
  stack.blocks = static_cast<void**>(blocks);
  stack.capacity = capacity;
  return true;
}

void BlockCache::Drain() {
  for (int index = 0; index < kClassCount; ++index) {
    while (void* block = Take(index)) std::free(block);
    std::free(stacks_[index].blocks);
    stacks_[index] = Stack{};
  }
}

}  // namespace base
}  // namespace rzfoundation
