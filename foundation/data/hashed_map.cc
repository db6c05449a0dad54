#include "foundation/data/hashed_map.h"

#include "foundation/data/exact_type.h"
#include "foundation/data/mutable_hashed_map.h"

namespace rzfoundation {
namespace data {

namespace {

// The table of one of the foundation's own maps, or null for any other map.
const impl::HashMap* TableOf(const IRZMap& map) {
  if (IsExactly<MutableMap>(&map)) return &static_cast<const MutableMap&>(map).GetTable();
  if (IsExactly<Map>(&map)) return &static_cast<const Map&>(map).GetTable();
  return nullptr;
}

}  // namespace

Map::Map(const IRZMap& source) : HashMapHolder(source.GetCount()) {
  // The foundation's own maps are walked in place, in the iterator's order,
  // without an iterator object.
  if (const impl::HashMap* sourceTable = TableOf(source)) {
    sourceTable->AnyNode([this](const auto& node) {
      table_.PutIfAbsent(node.key, node.value);
      return false;
    });
    return;
  }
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
