// MutableList: the list that is edited in place, a growable array of item
// pointers. It has no lock: one thread at a time, or the caller's lock.
#ifndef FOUNDATION_DATA_MUTABLE_ARRAY_LIST_H_
#define FOUNDATION_DATA_MUTABLE_ARRAY_LIST_H_

#include <cstdint>

#include "foundation/data/mutable_list.h"

namespace rzfoundation {
namespace data {

class MutableList final : public IRZMutableList {
 public:
  // Empty; nothing is allocated before the first insertion.
  MutableList() : items_(nullptr), count_(0), capacity_(0) {}
  ~MutableList() override;

  // A new List with the same items.
  IRZList* Clone() const override;
  std::int32_t GetCount() const override;
  void GetItems(IRZType** destination, RZRange range) const override;
  IRZType* ItemAt(std::int32_t index) const override;

  IRZMutableList* AddAll(std::int32_t count, IRZType* const* items) override;
  IRZMutableList* Insert(std::int32_t index, IRZType* object) override;
  IRZMutableList* Set(std::int32_t index, IRZType* object) override;
  IRZMutableList* RemoveRange(RZRange range) override;

  // Appends item, which must not be null, taking over the caller's count of
  // it instead of retaining it: for a caller that made the item only to
  // store it. When the list cannot grow, the count is released and the
  // failure raised.
  void Adopt(IRZType* item);

  // 0 until the first insertion, then a power of two of at least 8. It never
  // shrinks.
  std::int32_t GetCapacity() const { return capacity_; }

 private:
  // Opens a gap of count slots at index (at most count_) for the caller to
  // fill. Growing allocates the new array before anything changes, so a
  // failure leaves the list as it was.
  void MakeRoom(std::int32_t index, std::int32_t count);

  IRZType** items_;
  std::int32_t count_;
  std::int32_t capacity_;
};

}  // namespace data
}  // namespace rzfoundation

#endif  // FOUNDATION_DATA_MUTABLE_ARRAY_LIST_H_
