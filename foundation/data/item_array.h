// Work on a plain array of item pointers with the checks of the list
// interface; shared by the lists that keep their items in one array.
#ifndef FOUNDATION_DATA_ITEM_ARRAY_H_
#define FOUNDATION_DATA_ITEM_ARRAY_H_

#include <cstdint>

#include "foundation/base/type.h"
#include "foundation/data/range.h"

namespace rzfoundation {
namespace data {

// GetItems over items[0, count).
void CopyItems(IRZType* const* items, std::int32_t count, IRZType** destination, RZRange range);
// ItemAt over items[0, count).
IRZType* ItemOf(IRZType* const* items, std::int32_t count, std::int32_t index);

// The checks of an array of count items handed in to be stored: a negative
// count raises RZIllegalArgument "length < 0", a null array with a non-zero
// count or a null item RZNullPtr.
void CheckItems(IRZType* const* items, std::int32_t count);
// Stores the count items into destination, each retained.
void RetainItems(IRZType* const* items, std::int32_t count, IRZType** destination);
void ReleaseItems(IRZType* const* items, std::int32_t count);

}  // namespace data
}  // namespace rzfoundation

#endif  // FOUNDATION_DATA_ITEM_ARRAY_H_
