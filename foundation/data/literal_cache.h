// RZLiteralCache: the fixed process-wide table that interns literals. It is
// zero at process start, never grows and is never freed; its entries live
// until the process ends. Its spin lock is held across a fork of the
// process, so that a child never finds it held by a thread it does not
// have.
#ifndef FOUNDATION_DATA_LITERAL_CACHE_H_
#define FOUNDATION_DATA_LITERAL_CACHE_H_

#include <cstdint>

#include "foundation/data/literal.h"
#include "foundation/thread/spin_lock.h"

namespace rzfoundation {
namespace impl {

class RZLiteralCache {
 public:
  static constexpr std::int32_t kSlotCount = 512;
  // Three quarters of the slots, so that probing stays short.
  static constexpr std::int32_t kMaxEntries = 384;

  static RZLiteralCache& Shared();

  constexpr RZLiteralCache() : lock_(), count_(0), slots_{} {}

  RZLiteralCache(const RZLiteralCache&) = delete;
  RZLiteralCache& operator=(const RZLiteralCache&) = delete;

  // The literal for text, made on first sight. A new text when kMaxEntries
  // are in use is a fatal error.
  data::RZLiteral* Add(const char* text, std::int32_t length);

  // The entries in use; for diagnostics and tests.
  std::int32_t GetCount();

  // The fork handlers of the shared cache, added at load.
  static void LockForFork();
  static void UnlockAfterFork();

 private:
  struct Slot {
    // Null while the slot is empty.
    const char* text;
    alignas(data::RZLiteral) unsigned char storage[sizeof(data::RZLiteral)];
  };

  static data::RZLiteral* LiteralIn(Slot& slot);

  thread::SpinLock lock_;
  std::int32_t count_;
  Slot slots_[kSlotCount];
};

}  // namespace impl
}  // namespace rzfoundation

#endif  // FOUNDATION_DATA_LITERAL_CACHE_H_
