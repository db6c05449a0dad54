#include "foundation/base/type.h"

#include <cstdint>

#include "foundation/base/fatal_error.h"
#include "foundation/data/string_appender.h"

namespace rzfoundation {

IRZType::~IRZType() noexcept(false) = default;
IRZBase::~IRZBase() noexcept(false) = default;

void IRZType::RetainObject(IRZType* object) {
  if (object == nullptr || object->IsImmortal()) return;
  // Relaxed order is enough because the caller already holds a count, so the object cannot vanish
  // meanwhile.
  object->count_.fetch_add(1, std::memory_order_relaxed);
}

void IRZType::Release(IRZType* object) {
  if (object == nullptr) return;
  const std::int32_t count = object->count_.load(std::memory_order_acquire);
  if (count < 0) return;
  // The caller's count is the only one: no other thread can hold or take
  // one, so the object goes without an atomic decrement. The load above
  // pairs with the decrements of the threads that gave up theirs before.
  if (count != 1 && object->count_.fetch_sub(1, std::memory_order_acq_rel) - 1 > 0) return;
  try {
    delete object;
  } catch (...) {
    base::FatalErrorFromCurrentException("rzfoundation::IRZType::Release");
  }
}

bool IRZType::Equals(const IRZType* other) const { return other == this; }

std::uint32_t IRZType::Hash() const {
  const auto address = reinterpret_cast<std::uintptr_t>(this);
  // Address 0x100000010 gives 0x10 ^ 0x1 = 0x11. A class that overrides Equals must override Hash
  // too, or equal objects would hash differently.
  return static_cast<std::uint32_t>(address) ^ static_cast<std::uint32_t>(address >> 32);
}

void IRZType::Describe(data::IRZStringAppender& appender) const {
  appender.AppendFormat("<%& %#p>", this, this);
}

}  // namespace rzfoundation
