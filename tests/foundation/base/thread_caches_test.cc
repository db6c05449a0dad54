#include "foundation/base/thread_caches.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "support/wait.h"

namespace rzfoundation {
namespace base {
namespace {

using Slot = ThreadCacheTable::Slot;

constexpr std::size_t kBudget = 4096;

class ThreadCacheTableTest : public ::testing::Test {
 protected:
  // A table of its own for each case, so that closing it leaves the
  // process's alone.
  std::unique_ptr<ThreadCacheTable> table_ = std::make_unique<ThreadCacheTable>(kBudget);
};

std::int32_t Kept(const Slot* slot, std::size_t size) {
  return slot->Cache().CachedBlocks(BlockCache::ClassOf(size));
}

TEST_F(ThreadCacheTableTest, EachClaimGetsASlotOfItsOwnWhileThereAreAny) {
  std::vector<Slot*> slots;
  for (int i = 0; i < ThreadCacheTable::kSlotCount; ++i) {
    slots.push_back(table_->Claim());
    ASSERT_NE(slots.back(), nullptr);
    for (int j = 0; j < i; ++j) EXPECT_NE(slots[j], slots[i]);
  }
  EXPECT_EQ(table_->Claim(), nullptr);
  EXPECT_EQ(table_->ClaimedCount(), ThreadCacheTable::kSlotCount);
  table_->Return(slots[5]);
  EXPECT_EQ(table_->Claim(), slots[5]);
  for (Slot* slot : slots) table_->Return(slot);
  EXPECT_EQ(table_->ClaimedCount(), 0);
}

TEST_F(ThreadCacheTableTest, FreedBlocksServeTheNextRequestsOfTheirClass) {
  Slot* slot = table_->Claim();
  void* block = table_->Allocate(slot, 40);
  ASSERT_NE(block, nullptr);
  table_->Free(slot, block);
  EXPECT_EQ(Kept(slot, 40), 1);
  // Another request of the class gets it back; one of another class not.
  void* other = table_->Allocate(slot, 100);
  EXPECT_EQ(table_->Allocate(slot, 33), block);
  EXPECT_EQ(Kept(slot, 40), 0);
  table_->Free(slot, other);
  table_->Free(slot, block);
  table_->Free(slot, nullptr);
  table_->Return(slot);
}

TEST_F(ThreadCacheTableTest, LargeBlocksAndBlocksBeyondTheBudgetGoToTheHeap) {
  Slot* slot = table_->Claim();
  table_->Free(slot, std::malloc(BlockCache::kLargestClass + 4096));
  EXPECT_EQ(slot->Cache().CachedBytes(), 0u);
  std::vector<void*> blocks;
  for (std::size_t made = 0; made < 2 * kBudget; made += 1024) {
    blocks.push_back(table_->Allocate(slot, 1024));
  }
  for (void* block : blocks) table_->Free(slot, block);
  const std::size_t kept = BlockCache::KeptSize(BlockCache::ClassOf(1024));
  EXPECT_LE(slot->Cache().CachedBytes(), kBudget);
  EXPECT_GT(slot->Cache().CachedBytes() + kept, kBudget);
  // Without a slot, the heap serves and takes everything.
  void* block = table_->Allocate(nullptr, 64);
  ASSERT_NE(block, nullptr);
  table_->Free(nullptr, block);
  table_->Return(slot);
}

// Blocks made on one thread and freed on another go into the freeing
// thread's cache, and serve that thread from then on.
TEST_F(ThreadCacheTableTest, AThreadKeepsWhatItFreesWhereverItWasMade) {
  std::vector<void*> blocks;
  Slot* maker = nullptr;
  std::thread making([&] {
    maker = table_->Claim();
    for (int i = 0; i < 10; ++i) blocks.push_back(table_->Allocate(maker, 200));
  });
  making.join();
  Slot* freer = table_->Claim();
  for (void* block : blocks) table_->Free(freer, block);
  EXPECT_EQ(Kept(freer, 200), 10);
  EXPECT_EQ(Kept(maker, 200), 0);
  EXPECT_EQ(table_->Allocate(freer, 200), blocks.back());
  table_->Free(freer, blocks.back());
  table_->Return(maker);
  table_->Return(freer);
}

TEST_F(ThreadCacheTableTest, ReturningASlotFreesItsBlocks) {
  Slot* slot = table_->Claim();
  std::vector<void*> blocks;
  for (std::size_t size : {16u, 48u, 300u, 1000u, 2000u}) {
    blocks.push_back(table_->Allocate(slot, size));
  }
  for (void* block : blocks) table_->Free(slot, block);
  EXPECT_GT(slot->Cache().CachedBytes(), 0u);
  table_->Return(slot);
  EXPECT_EQ(slot->Cache().CachedBytes(), 0u);
}

// A thread that lives on past the close of the table, with blocks in its
// cache: the close frees them, and the thread's later requests go to the
// heap.
TEST_F(ThreadCacheTableTest, CloseFreesTheBlocksOfThreadsThatLiveOn) {
  std::mutex mutex;
  std::condition_variable changed;
  bool kept = false;
  bool closed = false;
  Slot* slot = nullptr;
  std::thread living([&] {
    Slot* mine = table_->Claim();
    table_->Free(mine, table_->Allocate(mine, 64));
    table_->Free(mine, table_->Allocate(mine, 500));
    std::unique_lock<std::mutex> lock(mutex);
    slot = mine;
    kept = true;
    changed.notify_all();
    EXPECT_TRUE(test_agent::AwaitCondition(changed, lock, "the close", [&] { return closed; }));
    void* block = table_->Allocate(mine, 64);
    table_->Free(mine, block);
    EXPECT_EQ(mine->Cache().CachedBytes(), 0u);
    table_->Return(mine);
  });
  {
    std::unique_lock<std::mutex> lock(mutex);
    ASSERT_TRUE(test_agent::AwaitCondition(changed, lock, "the blocks", [&] { return kept; }));
    EXPECT_EQ(Kept(slot, 64) + Kept(slot, 500), 2);
  }
  table_->Close(nullptr);
  EXPECT_TRUE(table_->IsClosed());
  EXPECT_EQ(slot->Cache().CachedBytes(), 0u);
  EXPECT_EQ(table_->Claim(), nullptr);
  {
    std::lock_guard<std::mutex> lock(mutex);
    closed = true;
    changed.notify_all();
  }
  living.join();
}

TEST_F(ThreadCacheTableTest, CloseFreesTheCallersOwnBlocks) {
  Slot* own = table_->Claim();
  table_->Free(own, table_->Allocate(own, 64));
  table_->Close(own);
  EXPECT_EQ(own->Cache().CachedBytes(), 0u);
  table_->Free(own, table_->Allocate(own, 64));
  EXPECT_EQ(own->Cache().CachedBytes(), 0u);
}

// The process's table: a thread takes a slot on its first request and gives
// it back, with its blocks, when it ends.
TEST(ProcessThreadCachesTest, AThreadsCacheGoesBackWhenItEnds) {
  const int before = ThreadCachesInUse();
  int during = 0;
  std::thread thread([&] {
    FreeCached(AllocateCached(100));
    during = ThreadCachesInUse();
  });
  thread.join();
  EXPECT_EQ(during, before + 1);
  EXPECT_EQ(ThreadCachesInUse(), before);
}

}  // namespace
}  // namespace base
}  // namespace rzfoundation
