/*
 * Fills the table during construction through PutIfAbsent, which keeps the first of equal keys and
 * raises on a null one.
 */
#include "foundation/data/hashed_map.h"

namespace rzfoundation {
namespace data {

Map::Map(const IRZMap& source) : HashMapHolder(source.GetCount()) {
  for (IRZMap::Iterator* entries = source.NewIterator(); entries->HasNext();) {
    const RZMapEntry entry = entries->Next();
    table_.PutIfAbsent(entry.key, entry.value);
  }
}

Map::Map(std::int32_t pairs, IRZType* key, IRZType* value, va_list further) : HashMapHolder(pairs) {
  // With no pairs, key and value are ignored.
  if (pairs == 0) return;
  table_.PutIfAbsent(key, value);
  for (std::int32_t pair = 1; pair < pairs; ++pair) {
    // Separate statements fix the reading order, which function arguments would leave open. Three
    // pairs read four pointers.
    IRZType* furtherKey = va_arg(further, IRZType*);
    IRZType* furtherValue = va_arg(further, IRZType*);
    table_.PutIfAbsent(furtherKey, furtherValue);
  }
}

Map* Map::Clone() const { return IRZType::Retain(const_cast<Map*>(this)); }

}  // namespace data
}  // namespace rzfoundation
