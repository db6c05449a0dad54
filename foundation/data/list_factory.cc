/*
 * Makes lists from arrays, from other lists or empty, checking the arguments before a list is
 * created. The autoreleasing functions call their Create counterparts, so both kinds apply the
 * same checks and differ only in who owns the result.
 */
#include "foundation/data/list_factory.h"

#include "foundation/base/raise.h"
#include "foundation/data/checks.h"
#include "foundation/data/inline_list.h"
#include "foundation/data/item_array.h"
#include "foundation/data/mutable_array_list.h"

namespace rzfoundation {
namespace data {

IRZList* CreateListWithItems(std::int32_t count, IRZType* const* items) {
  CheckItems(items, count);
  return List::Create(count, items);
}

IRZList* ListWithItems(std::int32_t count, IRZType* const* items) {
  return IRZType::AutoRelease(CreateListWithItems(count, items));
}

IRZList* CreateListCopy(const IRZList* list) {
  CheckNotNull(list);
  return List::CreateCopy(*list);
}

IRZMutableList* CreateMutableList(std::int32_t capacity) {
  if (capacity < 0) base::RaiseSizeCheckFailure();
  // The capacity ends here after its check: asking for 100 still gives a list of capacity 0, whose
  // first single insertion allocates 8 slots.
  return new MutableList;
}

IRZMutableList* MutableListWithCapacity(std::int32_t capacity) {
  return IRZType::AutoRelease(CreateMutableList(capacity));
}

}  // namespace data
}  // namespace rzfoundation
