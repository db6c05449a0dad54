// IRZMap: a table from keys to values, both counted objects. Keys are never
// null; values may be, and Get cannot tell a null value from a missing key.
#ifndef FOUNDATION_DATA_MAP_H_
#define FOUNDATION_DATA_MAP_H_

#include <cstdint>

#include "foundation/data/cloning.h"

namespace rzfoundation {
namespace data {

// Borrowed from the map: valid while the map holds the entry.
struct RZMapEntry {
  IRZType* key;
  IRZType* value;
};

class IRZMap : public IRZCloning {
 public:
  // Holds no reference to its map, which must stay alive and unchanged while
  // the iterator is used.
  class Iterator : public IRZType {
   public:
    virtual bool HasNext() const = 0;
    // Raises RZIllegalState "Iterator at end" after the last entry.
    virtual RZMapEntry Next() = 0;
  };

  IRZMap* Clone() const override = 0;

  virtual std::int32_t GetCount() const = 0;
  // The value stored under a key equal to key, or null.
  virtual IRZType* Get(const IRZType* key) const = 0;
  // Asks value's Equals with each stored value.
  virtual bool ContainsValue(const IRZType* value) const = 0;
  // Autoreleased.
  virtual Iterator* NewIterator() const = 0;
};

}  // namespace data
}  // namespace rzfoundation

#endif  // FOUNDATION_DATA_MAP_H_
