// IRZList: an ordered sequence of objects, none of them null. Items handed
// out are borrowed: valid while the list holds them.
#ifndef FOUNDATION_DATA_LIST_H_
#define FOUNDATION_DATA_LIST_H_

#include <cstdint>

#include "foundation/data/collection.h"
#include "foundation/data/range.h"

namespace rzfoundation {
namespace data {

// The operations that have a body here are written in terms of GetCount,
// ItemAt and GetItems, and shared by every list.
class IRZList : public IRZCollection {
 public:
  // Equal to any list of equal items in the same order.
  bool Equals(const IRZType* other) const override;
  // The count.
  std::uint32_t Hash() const override;
  // The object, the count and a line for each item.
  void Describe(IRZStringAppender& appender) const override;

  IRZList* Clone() const override = 0;

  // Holds no reference to the list and stops at the count the list had when
  // it was made.
  IRZIterator* NewIterator() const override;
  void GetAllItems(IRZType** destination) const override;
  bool Contains(const IRZType* object) const override;

  // Copies the item pointers of range, not retained.
  virtual void GetItems(IRZType** destination, RZRange range) const = 0;
  virtual IRZType* ItemAt(std::int32_t index) const = 0;

  // The first index whose item Equals object, or -1.
  std::int32_t IndexOf(const IRZType* object) const;
};

}  // namespace data
}  // namespace rzfoundation

#endif  // FOUNDATION_DATA_LIST_H_
