// IRZMutableMap: a map that is edited in place. Each edit returns the map
// itself. A new key is stored as its Clone where it has one (so later edits
// of a mutable key do not reach the map), otherwise retained; values are
// retained, never copied.
#ifndef FOUNDATION_DATA_MUTABLE_MAP_H_
#define FOUNDATION_DATA_MUTABLE_MAP_H_

#include "foundation/data/map.h"

namespace rzfoundation {
namespace data {

class IRZMutableMap : public IRZMap {
 public:
  // Leaves an existing entry of an equal key as it is.
  virtual IRZMutableMap* PutIfAbsent(IRZType* key, IRZType* value) = 0;
  // Changes only an existing entry; a missing key is not inserted.
  virtual IRZMutableMap* ReplaceValue(const IRZType* key, IRZType* value) = 0;
  // Replaces the value of an existing entry, which keeps its key object, or
  // inserts a new one.
  virtual IRZMutableMap* Put(IRZType* key, IRZType* value) = 0;
  virtual IRZMutableMap* Remove(const IRZType* key) = 0;
  // Removes every entry; the table keeps its size.
  virtual IRZMutableMap* Clear() = 0;
};

}  // namespace data
}  // namespace rzfoundation

#endif  // FOUNDATION_DATA_MUTABLE_MAP_H_
