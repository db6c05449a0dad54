// List: the immutable list, one heap block holding the object and its item
// pointers. Nothing changes it after it is made, so several threads may read
// it at once.
#ifndef FOUNDATION_DATA_INLINE_LIST_H_
#define FOUNDATION_DATA_INLINE_LIST_H_

#include <cstdint>

#include "foundation/data/list.h"

namespace rzfoundation {
namespace data {

class List final : public IRZList {
 public:
  // An owned list of the count items, each retained. The items have passed
  // CheckItems.
  static List* Create(std::int32_t count, IRZType* const* items);
  // An owned list of the items of source, each retained.
  static List* CreateCopy(const IRZList& source);

  ~List() override;

  // Itself, retained.
  List* Clone() const override;
  std::int32_t GetCount() const override;
  void GetItems(IRZType** destination, RZRange range) const override;
  IRZType* ItemAt(std::int32_t index) const override;

 private:
  explicit List(std::int32_t count) : count_(count) {}

  // A list of count null items.
  static List* Allocate(std::int32_t count);
  // The item pointers behind the object.
  IRZType** Items() const;

  const std::int32_t count_;
};

}  // namespace data
}  // namespace rzfoundation

#endif  // FOUNDATION_DATA_INLINE_LIST_H_
