#include "foundation/base/thread_caches.h"

#include <cstdlib>
#include <thread>
#include <type_traits>

#include "platform/crt.h"
#include "platform/win32.h"

namespace rzfoundation {
namespace base {

namespace {

// Enough for the tree of a large message to be made again from the blocks
// of the last one.
constexpr std::size_t kThreadCacheBudget = std::size_t{1} << 21;
// How often Close looks at a busy slot, yielding between looks.
constexpr int kIdleLooks = 4096;

// Constant-initialised and never destroyed, so that it serves before and
// after every other static object.
ThreadCacheTable processCaches(kThreadCacheBudget);
static_assert(std::is_trivially_destructible<ThreadCacheTable>::value, "never destroyed");

// The calling thread's slot of processCaches, a copy of the one in its
// record that needs no call to find; noSlot once the thread has none.
ThreadCacheTable::Slot noSlot;
thread_local ThreadCacheTable::Slot* threadSlot = nullptr;

// Finds or takes the thread's slot. The record holds it, since the
// notification of the thread's end comes through the record, and so that a
// copy lost in threadSlot is found again.
ThreadCacheTable::Slot* AttachSlot() {
  ThreadCacheTable::Slot* slot = nullptr;
  try {
    thread::TLS::Slots* record = thread::TLS::Get();
    slot = static_cast<ThreadCacheTable::Slot*>(record->heapCache);
    if (slot == nullptr) {
      slot = processCaches.Claim();
      record->heapCache = slot;
    }
  } catch (...) {
    // Without a record the thread's end would not be told: no slot.
  }
  threadSlot = slot != nullptr ? slot : &noSlot;
  return threadSlot;
}

ThreadCacheTable::Slot* ThreadSlot() {
  ThreadCacheTable::Slot* slot = threadSlot;
  if (slot == nullptr) slot = AttachSlot();
  return slot != &noSlot ? slot : nullptr;
}

}  // namespace

ThreadCacheTable::Slot* ThreadCacheTable::Claim() {
  thread::SpinLockHold hold(lock_);
  if (IsClosed()) return nullptr;
  for (Slot& slot : slots_) {
    if (!slot.claimed_) {
      slot.claimed_ = true;
      return &slot;
    }
  }
  return nullptr;
}

void ThreadCacheTable::Return(Slot* slot) {
  // The blocks go back outside the lock, as an operation on the slot, which
  // Close waits for; once the table is closed, Close frees them.
  if (Enter(slot)) {
    slot->cache_.Drain();
    Leave(slot);
  }
  thread::SpinLockHold hold(lock_);
  if (!IsClosed()) slot->claimed_ = false;
}

void ThreadCacheTable::Close(Slot* own) {
  {
    thread::SpinLockHold hold(lock_);
    closed_.store(true, std::memory_order_relaxed);
  }
  bool othersClaimed = false;
  for (const Slot& slot : slots_) othersClaimed |= slot.claimed_ && &slot != own;
  // Each thread that has not seen closed_ has its busy_ seen after this.
  if (othersClaimed) ::FlushProcessWriteBuffers();
  for (Slot& slot : slots_) {
    if (slot.claimed_ && (&slot == own || AwaitIdle(slot))) slot.cache_.Drain();
  }
}

void* ThreadCacheTable::Allocate(Slot* slot, std::size_t size) {
  const int index = BlockCache::ClassOf(size);
  if (slot != nullptr && Enter(slot)) {
    void* block = slot->cache_.Take(index);
    Leave(slot);
    if (block != nullptr) return block;
  }
  return std::malloc(BlockCache::ClassSize(index));
}

void ThreadCacheTable::Free(Slot* slot, void* block) {
  if (block == nullptr) return;
  if (slot != nullptr) {
    const int index = BlockCache::ClassOfBlock(PlatformBlockSize(block));
    if (index >= 0 && Enter(slot)) {
      const bool kept = slot->cache_.Keep(block, index, budget_);
      Leave(slot);
      if (kept) return;
    }
  }
  std::free(block);
}

int ThreadCacheTable::ClaimedCount() const {
  thread::SpinLockHold hold(lock_);
  int claimed = 0;
  for (const Slot& slot : slots_) claimed += slot.claimed_ ? 1 : 0;
  return claimed;
}

bool ThreadCacheTable::AwaitIdle(const Slot& slot) {
  for (int look = 0; look < kIdleLooks; ++look) {
    if (!slot.busy_.load(std::memory_order_acquire)) return true;
    std::this_thread::yield();
  }
  return false;
}

void* AllocateCached(std::size_t size) { return processCaches.Allocate(ThreadSlot(), size); }

void FreeCached(void* block) { processCaches.Free(ThreadSlot(), block); }

void ReturnThreadCache(thread::TLS::Slots* record) {
  auto* slot = static_cast<ThreadCacheTable::Slot*>(record->heapCache);
  record->heapCache = nullptr;
  // What the ending thread frees from now on goes to the C heap.
  threadSlot = &noSlot;
  if (slot != nullptr) processCaches.Return(slot);
}

int ThreadCachesInUse() { return processCaches.ClaimedCount(); }

void CloseThreadCaches() {
  ThreadCacheTable::Slot* own = threadSlot;
  processCaches.Close(own != &noSlot ? own : nullptr);
}

}  // namespace base
}  // namespace rzfoundation
