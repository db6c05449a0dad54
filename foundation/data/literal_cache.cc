#include "foundation/data/literal_cache.h"

#include <cstring>
#include <new>
#include <thread>

#include "foundation/base/fatal_error.h"

namespace rzfoundation {
namespace impl {

namespace {

// Constant-initialised, so literals can be made by any static initialiser.
RZLiteralCache sharedCache;

// Waits this many iterations on the processor alone before also yielding it.
constexpr int kSpinsBeforeYield = 32;

}  // namespace

RZLiteralCache& RZLiteralCache::Shared() { return sharedCache; }

data::RZLiteral* RZLiteralCache::LiteralIn(Slot& slot) {
  return std::launder(reinterpret_cast<data::RZLiteral*>(slot.storage));
}

void RZLiteralCache::Lock() {
  while (lock_.exchange(1, std::memory_order_acquire) != 0) {
    for (int spins = 1; lock_.load(std::memory_order_relaxed) != 0; ++spins) {
      __builtin_ia32_pause();
      if (spins > kSpinsBeforeYield) std::this_thread::yield();
    }
  }
}

void RZLiteralCache::Unlock() { lock_.exchange(0, std::memory_order_release); }

data::RZLiteral* RZLiteralCache::Add(const char* text, std::int32_t length) {
  const std::uint32_t hash = data::RZASCIIWrapper(text, length).Hash();
  Lock();
  std::uint32_t index = hash % kSlotCount;
  for (; slots_[index].text != nullptr; index = (index + 1) % kSlotCount) {
    data::RZLiteral* literal = LiteralIn(slots_[index]);
    if (literal->GetLength() == length && std::memcmp(slots_[index].text, text, length) == 0) {
      Unlock();
      return literal;
    }
  }
  if (count_ >= kMaxEntries) {
    // The fatal path logs, and the log may itself need a literal.
    Unlock();
    base::FatalError("rzfoundation::impl::RZLiteralCache::Add", "Literal Cache overrun!");
  }
  auto* literal = new (base::kStaticStorage, slots_[index].storage) data::RZLiteral(text, length);
  slots_[index].text = text;
  ++count_;
  Unlock();
  return literal;
}

std::int32_t RZLiteralCache::GetCount() {
  Lock();
  const std::int32_t count = count_;
  Unlock();
  return count;
}

}  // namespace impl
}  // namespace rzfoundation
