/*
 * Interns literals in a fixed open-addressed table. Add hashes the text, probes under the spin
 * lock and either returns the literal it finds or constructs one in the first empty slot. Entries
 * are never removed or moved, so a returned pointer stays good after the lock is dropped.
 */
#include "foundation/data/literal_cache.h"

#include <cstring>
#include <new>

#include "foundation/base/fatal_error.h"
#include "foundation/base/fork_handlers.h"

namespace rzfoundation {
namespace impl {

namespace {

// Constant-initialised, so literals can be made by any static initialiser.
RZLiteralCache sharedCache;

base::ForkHandlers forkHandlers __attribute__((init_priority(200))){
    "rzfoundation::impl::RZLiteralCache", &RZLiteralCache::LockForFork,
    &RZLiteralCache::UnlockAfterFork, &RZLiteralCache::UnlockAfterFork};

}  // namespace

RZLiteralCache& RZLiteralCache::Shared() { return sharedCache; }

data::RZLiteral* RZLiteralCache::LiteralIn(Slot& slot) {
  // The storage is plain bytes, so this is valid only for a slot whose literal has been
  // constructed, which a non-null text shows.
  return std::launder(reinterpret_cast<data::RZLiteral*>(slot.storage));
}

data::RZLiteral* RZLiteralCache::Add(const char* text, std::int32_t length) {
  const std::uint32_t hash = data::RZASCIIWrapper(text, length).Hash();
  lock_.Lock();
  std::uint32_t index = hash % kSlotCount;
  // Linear probing that wraps from slot 511 to 0. It ends because at most 384 of the 512 slots are
  // filled, and an empty slot proves the text absent.
  for (; slots_[index].text != nullptr; index = (index + 1) % kSlotCount) {
    data::RZLiteral* literal = LiteralIn(slots_[index]);
    if (literal->GetLength() == length && std::memcmp(slots_[index].text, text, length) == 0) {
      lock_.Unlock();
      return literal;
    }
  }
  if (count_ >= kMaxEntries) {
    // The fatal path logs, and the log may itself need a literal.
    lock_.Unlock();
    base::FatalError("rzfoundation::impl::RZLiteralCache::Add", "Literal Cache overrun!");
  }
  auto* literal = new (base::kStaticStorage, slots_[index].storage) data::RZLiteral(text, length);
  // The pointer is kept, not a copy, and marks the slot as used.
  slots_[index].text = text;
  ++count_;
  lock_.Unlock();
  return literal;
}

void RZLiteralCache::LockForFork() { sharedCache.lock_.Lock(); }

void RZLiteralCache::UnlockAfterFork() { sharedCache.lock_.Unlock(); }

std::int32_t RZLiteralCache::GetCount() {
  thread::SpinLockHold hold(lock_);
  return count_;
}

}  // namespace impl
}  // namespace rzfoundation
