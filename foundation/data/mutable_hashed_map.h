// MutableMap: the map that is edited in place. It has no lock: one thread at
// a time, or the caller's lock.
#ifndef FOUNDATION_DATA_MUTABLE_HASHED_MAP_H_
#define FOUNDATION_DATA_MUTABLE_HASHED_MAP_H_

#include <cstdint>

#include "foundation/data/hash_map_holder.h"

namespace rzfoundation {
namespace data {

class MutableMap final : public impl::HashMapHolder<IRZMutableMap> {
 public:
  // Room for capacity entries before the table first grows.
  explicit MutableMap(std::int32_t capacity) : HashMapHolder(capacity) {}

  // A new Map with the same entries.
  IRZMap* Clone() const override;

  IRZMutableMap* PutIfAbsent(IRZType* key, IRZType* value) override;
  IRZMutableMap* ReplaceValue(const IRZType* key, IRZType* value) override;
  IRZMutableMap* Put(IRZType* key, IRZType* value) override;
  IRZMutableMap* Remove(const IRZType* key) override;
  IRZMutableMap* Clear() override;

  // PutIfAbsent taking over the caller's counts of key and value, which
  // must not be null: for a caller that made them only to store them. What
  // the map does not keep is released, on failure too.
  void AdoptIfAbsent(IRZType* key, IRZType* value);
};

}  // namespace data
}  // namespace rzfoundation

#endif  // FOUNDATION_DATA_MUTABLE_HASHED_MAP_H_
