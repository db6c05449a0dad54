// The functions that make lists. Create... hands out an owned count, the
// others an autoreleased object.
#ifndef FOUNDATION_DATA_LIST_FACTORY_H_
#define FOUNDATION_DATA_LIST_FACTORY_H_

#include <cstdint>

#include "foundation/data/list.h"
#include "foundation/data/mutable_list.h"

namespace rzfoundation {
namespace data {

// A List of the count items in array order, each retained. A negative count
// raises RZIllegalArgument "length < 0"; a null array with a non-zero count,
// or a null item, RZNullPtr.
IRZList* CreateListWithItems(std::int32_t count, IRZType* const* items);
IRZList* ListWithItems(std::int32_t count, IRZType* const* items);

// A List of the items of list, which must not be null.
IRZList* CreateListCopy(const IRZList* list);

// An empty MutableList. The capacity is only a hint and nothing is allocated
// before the first insertion; a negative one raises RZIllegalArgument
// "size < 0".
IRZMutableList* CreateMutableList(std::int32_t capacity);
IRZMutableList* MutableListWithCapacity(std::int32_t capacity);

}  // namespace data
}  // namespace rzfoundation

#endif  // FOUNDATION_DATA_LIST_FACTORY_H_
