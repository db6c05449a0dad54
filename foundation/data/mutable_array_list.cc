/*
 * Keeps counted item pointers packed at the front of one growable array. Edits check their
 * arguments first, then MakeRoom opens a gap by shifting or reallocating, and the caller fills the
 * gap and raises the count, which MakeRoom leaves alone. Each stored pointer owns one count, given
 * back on removal, replacement or destruction.
 */
#include "foundation/data/mutable_array_list.h"

#include <cstring>

#include "foundation/base/raise.h"
#include "foundation/base/ref.h"
#include "foundation/base/rz_memory.h"
#include "foundation/data/checks.h"
#include "foundation/data/inline_list.h"
#include "foundation/data/item_array.h"

namespace rzfoundation {
namespace data {
namespace {

constexpr std::int64_t kMinimumCapacity = 8;
// The largest power of two a signed 32-bit capacity holds.
constexpr std::int64_t kMaximumCapacity = std::int64_t{1} << 30;

// The smallest power of two that holds needed items, at least 8.
std::int32_t CapacityFor(std::int64_t needed) {
  if (needed > kMaximumCapacity) base::RaiseOutOfMemory();
  // Doubling from 8: 8 items need 8 slots, 9 need 16 and 17 need 32.
  std::int64_t capacity = kMinimumCapacity;
  while (capacity < needed) capacity *= 2;
  return static_cast<std::int32_t>(capacity);
}

}  // namespace

MutableList::~MutableList() {
  ReleaseItems(items_, count_);
  base::FreeMemory(items_);
}

IRZList* MutableList::Clone() const { return List::CreateCopy(*this); }

std::int32_t MutableList::GetCount() const { return count_; }

void MutableList::GetItems(IRZType** destination, RZRange range) const {
  CopyItems(items_, count_, destination, range);
}

IRZType* MutableList::ItemAt(std::int32_t index) const { return ItemOf(items_, count_, index); }

IRZMutableList* MutableList::AddAll(std::int32_t count, IRZType* const* items) {
  // Must precede MakeRoom, since a null item found later would leave a gap already opened.
  CheckItems(items, count);
  MakeRoom(count_, count);
  RetainItems(items, count, items_ + count_);
  count_ += count;
  return this;
}

void MutableList::Adopt(IRZType* item) {
  if (count_ == capacity_) {
    // MakeRoom can raise, and until it returns the reference holds the count so that it is
    // released on the way out. Detach then hands the count to the array.
    RZRef<IRZType> owned(item);
    MakeRoom(count_, 1);
    owned.Detach();
  }
  items_[count_++] = item;
}

IRZMutableList* MutableList::Insert(std::int32_t index, IRZType* object) {
  CheckInsertIndex(index, count_);
  CheckNotNull(object);
  // Growing comes before the retain, so a failure leaves no extra count on object.
  MakeRoom(index, 1);
  items_[index] = IRZType::Retain(object);
  ++count_;
  return this;
}

IRZMutableList* MutableList::Set(std::int32_t index, IRZType* object) {
  CheckIndex(index, count_);
  CheckNotNull(object);
  IRZType* old = items_[index];
  // The new object is retained before the old one is released: they may be the same object, with
  // the list holding its last count.
  items_[index] = IRZType::Retain(object);
  IRZType::Release(old);
  return this;
}

IRZMutableList* MutableList::RemoveRange(RZRange range) {
  CheckRange(range, count_);
  const auto location = static_cast<std::int32_t>(range.location);
  const auto length = static_cast<std::int32_t>(range.length);
  ReleaseItems(items_ + location, length);
  const std::int32_t end = location + length;
  if (end != count_) {
    // With 5 items and the range at 1 of length 2, the 2 pointers from index 3 move to index 1 and
    // the count becomes 3.
    std::memmove(items_ + location, items_ + end, (count_ - end) * sizeof(IRZType*));
  }
  count_ -= length;
  return this;
}

void MutableList::MakeRoom(std::int32_t index, std::int32_t count) {
  const std::int32_t moved = count_ - index;
  // Subtracting cannot overflow, whereas count_ + count could.
  if (capacity_ - count_ >= count) {
    if (moved != 0) {
      std::memmove(items_ + index + count, items_ + index, moved * sizeof(IRZType*));
    }
    return;
  }
  const std::int32_t capacity = CapacityFor(std::int64_t{count_} + count);
  auto** items = static_cast<IRZType**>(base::AllocateMemory(capacity * sizeof(IRZType*)));
  if (items_ != nullptr) {
    std::memcpy(items, items_, index * sizeof(IRZType*));
    // The tail lands behind the gap: inserting 1 item at index 2 of a full 8 copies 2 pointers to
    // the front and 6 to index 3.
    std::memcpy(items + index + count, items_ + index, moved * sizeof(IRZType*));
    base::FreeMemory(items_);
  }
  items_ = items;
  capacity_ = capacity;
}

}  // namespace data
}  // namespace rzfoundation
