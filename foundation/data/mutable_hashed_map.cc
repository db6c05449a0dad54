/*
 * Passes each edit to the inherited table, which decides what happens to equal keys and to the
 * counts. Edits of the interface return this map, not retained, so that calls can be chained.
 */
#include "foundation/data/mutable_hashed_map.h"

#include "foundation/data/map_factory.h"

namespace rzfoundation {
namespace data {

// The result is a separate map owned by the caller; later edits here do not show in it.
IRZMap* MutableMap::Clone() const { return CreateMapCopy(this); }

IRZMutableMap* MutableMap::PutIfAbsent(IRZType* key, IRZType* value) {
  table_.PutIfAbsent(key, value);
  return this;
}

void MutableMap::AdoptIfAbsent(IRZType* key, IRZType* value) { table_.AdoptIfAbsent(key, value); }

IRZMutableMap* MutableMap::ReplaceValue(const IRZType* key, IRZType* value) {
  table_.ReplaceValue(key, value);
  return this;
}

IRZMutableMap* MutableMap::Put(IRZType* key, IRZType* value) {
  table_.Put(key, value);
  return this;
}

IRZMutableMap* MutableMap::Remove(const IRZType* key) {
  table_.Remove(key);
  return this;
}

IRZMutableMap* MutableMap::Clear() {
  table_.Clear();
  return this;
}

}  // namespace data
}  // namespace rzfoundation
