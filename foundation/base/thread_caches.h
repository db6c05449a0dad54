// The threads' caches of C heap blocks (block_cache.h). A thread that makes
// or frees a counted object or a small block takes a slot of a fixed table
// on its first allocation and keeps it until it ends, when the slot's
// blocks go back to the C heap. A block may be freed on any thread: it goes
// into the cache of the thread that frees it, since every block is a C heap
// block of its own. When the library is unloaded the table is closed:
// from then on every request goes to the C heap, and the blocks of threads
// that outlive the library are freed then.
#ifndef FOUNDATION_BASE_THREAD_CACHES_H_
#define FOUNDATION_BASE_THREAD_CACHES_H_

#include <atomic>
#include <cstddef>

#include "foundation/base/block_cache.h"
#include "foundation/base/tls.h"
#include "foundation/thread/spin_lock.h"

namespace rzfoundation {
namespace base {

class ThreadCacheTable {
 public:
  // Threads beyond this many at once use the C heap directly.
  static constexpr int kSlotCount = 64;

  // A slot fills whole cache lines of its own: its thread writes it on
  // every allocation and free, and threads of neighbouring slots must not
  // fight over a line for it.
  class alignas(64) Slot {
   public:
    constexpr Slot() = default;
    Slot(const Slot&) = delete;
    Slot& operator=(const Slot&) = delete;

    // Read only by the slot's own thread, or with no operation running.
    const BlockCache& Cache() const { return cache_; }

   private:
    friend class ThreadCacheTable;

    // Set by the owning thread around each operation on cache_, so that
    // Close can tell when none is running.
    std::atomic<bool> busy_{false};
    // Guarded by the table's lock_ until the table closes; fixed from then on.
    bool claimed_ = false;
    BlockCache cache_;
  };

  // Each slot's cache holds at most budget bytes.
  explicit constexpr ThreadCacheTable(std::size_t budget) : budget_(budget) {}
  ThreadCacheTable(const ThreadCacheTable&) = delete;
  ThreadCacheTable& operator=(const ThreadCacheTable&) = delete;

  // A free slot for the calling thread; null when every slot is taken or
  // the table is closed.
  Slot* Claim();
  // From the slot's thread: frees the blocks of the slot, which becomes
  // free again; after Close, nothing.
  void Return(Slot* slot);
  // From then on no slot is used or handed out, and the claimed slots'
  // blocks are freed once their threads are outside any operation: at most
  // a few thousand yields later, after which a thread that never comes out
  // keeps its blocks rather than have them freed under it. own is the
  // calling thread's slot, or null; only other threads' slots need the
  // barrier that tells whether they are inside an operation.
  void Close(Slot* own);

  // An uninitialised block of at least size bytes (at most
  // BlockCache::kLargestClass): one the slot's cache kept, else one of the
  // C heap, null when the heap has none. A null slot takes the C heap.
  void* Allocate(Slot* slot, std::size_t size);
  // Keeps block in the slot's cache, or frees it when it is null, large, the
  // cache full, or the slot null.
  void Free(Slot* slot, void* block);

  int ClaimedCount() const;
  bool IsClosed() const { return closed_.load(std::memory_order_relaxed); }

 private:
  // Around an operation on the slot's cache; Enter is false once the table
  // is closed, and the operation then goes to the C heap. busy_ is stored
  // before closed_ is loaded, in program order only: the barrier in Close
  // orders them between the threads, so that either Close sees busy_ or
  // the owner sees closed_.
  bool Enter(Slot* slot) const {
    slot->busy_.store(true, std::memory_order_relaxed);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    if (!IsClosed()) return true;
    slot->busy_.store(false, std::memory_order_relaxed);
    return false;
  }
  static void Leave(Slot* slot) { slot->busy_.store(false, std::memory_order_release); }
  // Whether the slot's thread came out of its operation in time.
  static bool AwaitIdle(const Slot& slot);

  Slot slots_[kSlotCount];
  // Guards the slots' claims and closing; held only for a scan of the
  // slots.
  mutable thread::SpinLock lock_;
  std::atomic<bool> closed_{false};
  const std::size_t budget_;
};

// The process's table through the calling thread's slot, for
// AllocateMemory and the allocation operators of counted objects
// (rz_memory.h) where kHeapIsCached. Allocate as ThreadCacheTable's.
void* AllocateCached(std::size_t size);
// Any C heap block, or null.
void FreeCached(void* block);

// Whether counted objects and small blocks come from the threads' caches;
// false in the trees whose tools must see every allocation and free.
#ifdef RZ_PLAIN_HEAP
inline constexpr bool kHeapIsCached = false;
#else
inline constexpr bool kHeapIsCached = true;
#endif

// The slots of the process's table held by threads; for diagnostics and
// tests.
int ThreadCachesInUse();

// At thread end: the calling thread's slot of the process's table, found
// through its record, goes back.
void ReturnThreadCache(thread::TLS::Slots* record);
// At unload: closes the process's table.
void CloseThreadCaches();

}  // namespace base
}  // namespace rzfoundation

#endif  // FOUNDATION_BASE_THREAD_CACHES_H_
