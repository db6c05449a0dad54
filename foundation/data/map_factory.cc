/*
 * Makes maps that are empty, copied, or filled from a null-terminated argument list. Both variadic
 * functions hand their va_list to one helper, which counts the pairs and then lets the Map
 * constructor read them. The va_list is ended only after that constructor has returned.
 */
#include "foundation/data/map_factory.h"

#include <cstdarg>

#include "foundation/base/raise.h"
#include "foundation/data/checks.h"
#include "foundation/data/hashed_map.h"
#include "foundation/data/mutable_hashed_map.h"

namespace rzfoundation {
namespace data {

namespace {

// The map is sized for the pairs before it is filled, so the arguments are
// walked twice.
IRZMap* CreateMapWithKeysAndValuesV(IRZType* key, IRZType* value, va_list further) {
  std::int64_t pairs = 0;
  // When the first key or value is null, further is not read here, as the caller may have passed
  // nothing after it.
  if (key != nullptr && value != nullptr) {
    // Counting uses up a va_list, so it runs on a copy and further still stands at the second pair
    // for the constructor.
    va_list counted;
    va_copy(counted, further);
    std::int64_t arguments = 0;
    while (va_arg(counted, IRZType*) != nullptr) ++arguments;
    va_end(counted);
    // The added 1 is the first pair, which came as named parameters. For k1, v1, k2, v2, k3, null
    // the loop counts 3 arguments, and 3 / 2 + 1 gives 2 pairs; the lone k3 is dropped by the
    // division.
    pairs = arguments / 2 + 1;
  }
  return new Map(static_cast<std::int32_t>(pairs), key, value, further);
}

}  // namespace

IRZMutableMap* CreateMutableMap(std::int32_t capacity) {
  if (capacity < 0) base::RaiseSizeCheckFailure();
  return new MutableMap(capacity);
}

IRZMutableMap* MutableMapWithCapacity(std::int32_t capacity) {
  return IRZType::AutoRelease(CreateMutableMap(capacity));
}

IRZMap* CreateMapCopy(const IRZMap* map) {
  CheckNotNull(map);
  return new Map(*map);
}

IRZMap* CreateMapWithKeysAndValues(IRZType* key, IRZType* value, ...) {
  va_list further;
  va_start(further, value);
  IRZMap* map = CreateMapWithKeysAndValuesV(key, value, further);
  va_end(further);
  return map;
}

IRZMap* MapWithKeysAndValues(IRZType* key, IRZType* value, ...) {
  va_list further;
  va_start(further, value);
  IRZMap* map = CreateMapWithKeysAndValuesV(key, value, further);
  va_end(further);
  return IRZType::AutoRelease(map);
}

}  // namespace data
}  // namespace rzfoundation
