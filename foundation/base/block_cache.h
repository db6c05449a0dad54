// BlockCache: C heap blocks kept for reuse in size classes, so that a thread
// that frees and makes many small objects, as a decoded message's tree is
// made and dropped, reuses its own blocks instead of going through the C
// heap each time. Each block stays a block of the C heap of its own: it is
// handed out whole and freed with free() when the cache lets it go. It has
// no lock: one thread at a time (thread_caches.h).
#ifndef FOUNDATION_BASE_BLOCK_CACHE_H_
#define FOUNDATION_BASE_BLOCK_CACHE_H_

#include <cstddef>
#include <cstdint>

namespace rzfoundation {
namespace base {

class BlockCache {
 public:
  // Requests beyond this go to the C heap directly.
  static constexpr std::size_t kLargestClass = 2048;
  // 16 to 256 bytes in steps of 16, to 512 in steps of 64, to 1024 in steps
  // of 128, to 2048 in steps of 256: an autorelease pool of 1024 slot bytes
  // fits the last run.
  static constexpr int kClassCount = 28;

  // The class that serves a request of size bytes, at most kLargestClass.
  static int ClassOf(std::size_t size) { return kTables.classOf[(size + 15) / 16]; }
  // The bytes each block of a class holds.
  static std::size_t ClassSize(int index) { return kTables.sizes[index]; }
  // The class a block that holds usable bytes can serve: the largest no
  // larger. -1 for a block smaller than the smallest class, or larger than
  // the largest by its step or more, which the cache would hold for less
  // than it is.
  static int ClassOfBlock(std::size_t usable) {
    return usable / 16 < kBlockSixteenths ? kTables.blockClassOf[usable / 16] : -1;
  }

  constexpr BlockCache() = default;

  // A kept block of the class, or null when there is none.
  void* Take(int index) {
    Stack& stack = stacks_[index];
    if (stack.count == 0) return nullptr;
    cachedBytes_ -= KeptSize(index);
    return stack.blocks[--stack.count];
  }
  // Keeps block, a C heap block that can serve the class, unless that would
  // take the cache beyond budget bytes, or the class's list of blocks cannot
  // grow; false when it does not.
  bool Keep(void* block, int index, std::size_t budget) {
    const std::size_t size = KeptSize(index);
    if (cachedBytes_ + size > budget) return false;
    Stack& stack = stacks_[index];
    if (stack.count == stack.capacity && !Grow(stack)) return false;
    stack.blocks[stack.count++] = block;
    cachedBytes_ += size;
    return true;
  }
  // Frees every kept block, and the lists.
  void Drain();

  // What the kept blocks take: each its class size and its place in the
  // class's list.
  std::size_t CachedBytes() const { return cachedBytes_; }
  std::int32_t CachedBlocks(int index) const { return stacks_[index].count; }
  static std::size_t KeptSize(int index) { return ClassSize(index) + sizeof(void*); }

 private:
  // The kept blocks of a class, last kept last, in an array of the C heap:
  // taking one reads the array, not the block, which has mostly left the
  // processor's caches by then.
  struct Stack {
    void** blocks;
    std::int32_t count;
    std::int32_t capacity;
  };

  // Doubles the stack's array; false when the heap has no room.
  static bool Grow(Stack& stack);

  static constexpr std::size_t kBlockSixteenths = (kLargestClass + 256) / 16;

  // Lookups by a size in whole multiples of 16 bytes, made by the compiler
  // from the steps of the classes (block_cache.cc).
  struct Tables {
    // The class of a request of that many multiples, rounded up.
    std::uint8_t classOf[kLargestClass / 16 + 1];
    std::size_t sizes[kClassCount];
    // The class of a block of that many multiples, rounded down.
    std::int8_t blockClassOf[kBlockSixteenths];
  };
  static const Tables kTables;
  static constexpr Tables MakeTables();

  Stack stacks_[kClassCount] = {};
  std::size_t cachedBytes_ = 0;
};

}  // namespace base
}  // namespace rzfoundation

#endif  // FOUNDATION_BASE_BLOCK_CACHE_H_
