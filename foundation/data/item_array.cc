/*
 * Copies, checks, retains and releases runs of item pointers for lists that own an array.
 * CopyItems and ItemOf add no reference, while each RetainItems needs a matching ReleaseItems.
 */
#include "foundation/data/item_array.h"

#include <cstring>

#include "foundation/data/checks.h"

namespace rzfoundation {
namespace data {

void CopyItems(IRZType* const* items, std::int32_t count, IRZType** destination, RZRange range) {
  CheckRange(range, count);
  CheckBuffer(destination, range.length);
  // An empty range may come with null pointers, which memcpy must not be given.
  if (range.length == 0) return;
  std::memcpy(destination, items + range.location, range.length * sizeof(IRZType*));
}

IRZType* ItemOf(IRZType* const* items, std::int32_t count, std::int32_t index) {
  CheckIndex(index, count);
  return items[index];
}

void CheckItems(IRZType* const* items, std::int32_t count) {
  CheckBuffer(items, count);
  // Checking all items before any is stored avoids a half-retained array.
  for (std::int32_t index = 0; index < count; ++index) CheckNotNull(items[index]);
}

// The destination may be the source array itself, as each slot is read before it is written.
void RetainItems(IRZType* const* items, std::int32_t count, IRZType** destination) {
  for (std::int32_t index = 0; index < count; ++index) {
    destination[index] = IRZType::Retain(items[index]);
  }
}

void ReleaseItems(IRZType* const* items, std::int32_t count) {
  for (std::int32_t index = 0; index < count; ++index) IRZType::Release(items[index]);
}

}  // namespace data
}  // namespace rzfoundation
