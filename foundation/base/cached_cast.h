// CachedCast: dynamic_cast from a counted object to one of its interfaces,
// with the last few classes it succeeded for and failed for remembered per
// target. A dynamic_cast walks the class hierarchy and compares type names
// on the way (several string comparisons per cast, more when it fails); the
// request path casts the same few classes again and again, so most casts
// become a look at the object's type_info.
#ifndef FOUNDATION_BASE_CACHED_CAST_H_
#define FOUNDATION_BASE_CACHED_CAST_H_

#include <atomic>
#include <type_traits>
#include <typeinfo>

#include "foundation/base/type.h"

namespace rzfoundation {
namespace base {

namespace cached_cast_detail {

// Enough for the classes one target meets on a request's path (an
// interface is cast to from a string class and from the literal class, say).
constexpr int kMemoSlots = 4;

// Classes whose cast to one target is known, one fact per word, so that the
// words need no common lock. A full memo takes new classes in turns.
struct Classes {
  std::atomic<const std::type_info*> slots[kMemoSlots];
  std::atomic<unsigned> next;

  bool Holds(const std::type_info* type) const {
    for (const auto& slot : slots) {
      if (slot.load(std::memory_order_relaxed) == type) return true;
    }
    return false;
  }

  void Add(const std::type_info* type) {
    if (Holds(type)) return;
    for (auto& slot : slots) {
      const std::type_info* empty = nullptr;
      if (slot.compare_exchange_strong(empty, type, std::memory_order_relaxed)) return;
    }
    slots[next.fetch_add(1, std::memory_order_relaxed) % kMemoSlots].store(
        type, std::memory_order_relaxed);
  }
};

// What is known of one target. Only objects whose IRZType part starts the
// complete object are remembered, where the class alone decides the cast.
template <class Target>
struct Memo {
  static Classes succeeds;
  static Classes fails;
};

template <class Target>
Classes Memo<Target>::succeeds{};
template <class Target>
Classes Memo<Target>::fails{};

}  // namespace cached_cast_detail

// dynamic_cast<Target*>(object) with the same result; null stays null.
// Source is IRZType or const IRZType, Target an interface or class derived
// from IRZType.
template <class Target, class Source>
Target* CachedCast(Source* object) {
  static_assert(std::is_base_of<IRZType, std::remove_const_t<Target>>::value, "a counted target");
  static_assert(std::is_same<std::remove_const_t<Source>, IRZType>::value, "a counted source");
  using Memo = cached_cast_detail::Memo<std::remove_const_t<Target>>;
  if (object == nullptr) return nullptr;
  const std::type_info* const type = &typeid(*object);
  // Within a complete object of one class the IRZType part at its start is
  // always the same part, inside the same Target part when there is one.
  const bool atStart = dynamic_cast<const void*>(object) == static_cast<const void*>(object);
  if (atStart) {
    if (Memo::succeeds.Holds(type)) return static_cast<Target*>(object);
    if (Memo::fails.Holds(type)) return nullptr;
  }
  Target* const target = dynamic_cast<Target*>(object);
  if (atStart) {
    // The Target part found must hold this very IRZType part for the
    // static cast above to find it again.
    if (target == nullptr) {
      Memo::fails.Add(type);
    } else if (static_cast<const IRZType*>(target) == object) {
      Memo::succeeds.Add(type);
    }
  }
  return target;
}

}  // namespace base
}  // namespace rzfoundation

#endif  // FOUNDATION_BASE_CACHED_CAST_H_
