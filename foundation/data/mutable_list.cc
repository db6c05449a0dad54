/*
 * Removes equal items from a list using only ItemAt and RemoveRange, so it works for any storage.
 */
#include "foundation/data/mutable_list.h"

#include "foundation/data/checks.h"

namespace rzfoundation {
namespace data {

IRZMutableList* IRZMutableList::RemoveAll(const IRZType* object, RZRange range) {
  CheckRange(range, GetCount());
  // The 64-bit index can pass below 0: an empty range at 0 starts at -1 and the loop is skipped.
  // Location 2 with length 3 visits 4, 3, 2.
  for (std::int64_t index = range.location + range.length - 1; index >= range.location; --index) {
    const auto item = static_cast<std::int32_t>(index);
    if (ItemAt(item)->Equals(object)) RemoveRange(RZRange{item, 1});
  }
  return this;
}

IRZMutableList* IRZMutableList::RemoveAll(const IRZType* object) {
  return RemoveAll(object, RZRange{0, GetCount()});
}

}  // namespace data
}  // namespace rzfoundation
