#include "foundation/base/block_cache.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <vector>

#include "platform/crt.h"

namespace rzfoundation {
namespace base {
namespace {

TEST(BlockCacheTest, RequestsGoToTheSmallestClassThatHoldsThem) {
  const struct {
    std::size_t request;
    std::size_t classSize;
  } cases[] = {{0, 16},    {1, 16},    {16, 16},     {17, 32},     {34, 48},     {72, 80},
               {255, 256}, {256, 256}, {257, 320},   {321, 384},   {512, 512},   {513, 640},
               {640, 640}, {641, 768}, {1000, 1024}, {1024, 1024}, {1025, 1280}, {2048, 2048}};
  for (const auto& c : cases) {
    EXPECT_EQ(BlockCache::ClassSize(BlockCache::ClassOf(c.request)), c.classSize) << c.request;
  }
  for (int index = 0; index < BlockCache::kClassCount; ++index) {
    EXPECT_EQ(BlockCache::ClassOf(BlockCache::ClassSize(index)), index);
    if (index > 0) {
      EXPECT_LT(BlockCache::ClassSize(index - 1), BlockCache::ClassSize(index));
    }
  }
  EXPECT_EQ(BlockCache::ClassSize(BlockCache::kClassCount - 1), BlockCache::kLargestClass);
}

// A block serves the largest class it holds; one too small for any class or
// too large for the largest one's step is not kept at all.
TEST(BlockCacheTest, BlocksServeTheLargestClassTheyHold) {
  const struct {
    std::size_t usable;
    int classSize;
  } cases[] = {{0, -1},      {15, -1},     {16, 16},   {24, 16},   {40, 32},     {319, 256},
               {320, 320},   {575, 512},   {639, 512}, {640, 640}, {1024, 1024}, {1279, 1024},
               {1280, 1280}, {2303, 2048}, {2304, -1}, {8192, -1}};
  for (const auto& c : cases) {
    const int index = BlockCache::ClassOfBlock(c.usable);
    EXPECT_EQ(index < 0 ? -1 : static_cast<int>(BlockCache::ClassSize(index)), c.classSize)
        << c.usable;
  }
  // What the C heap gives for each class's request comes back to that class.
  for (int index = 0; index < BlockCache::kClassCount; ++index) {
    void* block = std::malloc(BlockCache::ClassSize(index));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(BlockCache::ClassOfBlock(PlatformBlockSize(block)), index);
    std::free(block);
  }
}

TEST(BlockCacheTest, KeepsBlocksPerClassAndHandsTheLastKeptOutFirst) {
  BlockCache cache;
  const int index = BlockCache::ClassOf(40);
  std::vector<void*> blocks;
  for (int i = 0; i < 3; ++i) {
    blocks.push_back(std::malloc(BlockCache::ClassSize(index)));
    ASSERT_TRUE(cache.Keep(blocks.back(), index, 1024));
  }
  EXPECT_EQ(cache.CachedBlocks(index), 3);
  EXPECT_EQ(cache.CachedBytes(), 3 * BlockCache::KeptSize(index));
  EXPECT_EQ(BlockCache::KeptSize(index), BlockCache::ClassSize(index) + sizeof(void*));
  EXPECT_EQ(cache.Take(index + 1), nullptr);
  EXPECT_EQ(cache.Take(index), blocks[2]);
  EXPECT_EQ(cache.Take(index), blocks[1]);
  EXPECT_EQ(cache.CachedBlocks(index), 1);
  std::free(blocks[2]);
  std::free(blocks[1]);
  // What is left goes back to the C heap, or the leak checker would see it.
  cache.Drain();
  EXPECT_EQ(cache.CachedBlocks(index), 0);
  EXPECT_EQ(cache.CachedBytes(), 0u);
  EXPECT_EQ(cache.Take(index), nullptr);
}

TEST(BlockCacheTest, TheBudgetBoundsTheKeptBytes) {
  BlockCache cache;
  const int index = BlockCache::ClassOf(48);
  std::vector<void*> refused;
  for (int i = 0; i < 3; ++i) {
    void* block = std::malloc(48);
    if (!cache.Keep(block, index, 2 * BlockCache::KeptSize(index) + 10)) refused.push_back(block);
  }
  EXPECT_EQ(cache.CachedBlocks(index), 2);
  EXPECT_EQ(refused.size(), 1u);
  for (void* block : refused) std::free(block);
  cache.Drain();
}

// A class's list grows as blocks arrive, far beyond its first room.
TEST(BlockCacheTest, KeepsAsManyBlocksAsTheBudgetHolds) {
  BlockCache cache;
  const int index = BlockCache::ClassOf(16);
  std::vector<void*> blocks(1000);
  for (void*& block : blocks) {
    block = std::malloc(16);
    ASSERT_TRUE(cache.Keep(block, index, std::size_t{1} << 20));
  }
  EXPECT_EQ(cache.CachedBlocks(index), 1000);
  for (auto block = blocks.rbegin(); block != blocks.rend(); ++block) {
    void* taken = cache.Take(index);
    EXPECT_EQ(taken, *block);
    std::free(taken);
  }
  EXPECT_EQ(cache.CachedBytes(), 0u);
  cache.Drain();
}

}  // namespace
}  // namespace base
}  // namespace rzfoundation
