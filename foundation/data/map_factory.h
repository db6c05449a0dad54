// The functions that make maps. Create... hands out an owned count, the
// others an autoreleased object.
#ifndef FOUNDATION_DATA_MAP_FACTORY_H_
#define FOUNDATION_DATA_MAP_FACTORY_H_

#include <cstdint>

#include "foundation/data/map.h"
#include "foundation/data/mutable_map.h"

namespace rzfoundation {
namespace data {

// An empty MutableMap with room for capacity entries before it grows; a
// negative capacity raises RZIllegalArgument "size < 0".
IRZMutableMap* CreateMutableMap(std::int32_t capacity);
IRZMutableMap* MutableMapWithCapacity(std::int32_t capacity);

// A Map with the entries of map, which must not be null.
IRZMap* CreateMapCopy(const IRZMap* map);

// A Map of alternating keys and values ended by a null pointer; every
// argument is an IRZType* (pass objects of classes with several bases cast
// to it). A null first key or value gives an empty map; after the first pair
// the list ends at the first null in either place, and a key left without a
// value is ignored. Of equal keys the first stays.
IRZMap* CreateMapWithKeysAndValues(IRZType* key, IRZType* value, ...);
IRZMap* MapWithKeysAndValues(IRZType* key, IRZType* value, ...);

}  // namespace data
}  // namespace rzfoundation

#endif  // FOUNDATION_DATA_MAP_FACTORY_H_
