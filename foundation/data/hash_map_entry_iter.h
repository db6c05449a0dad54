// HashMap::EntryIter: the iterator of every map, in bucket order.
#ifndef FOUNDATION_DATA_HASH_MAP_ENTRY_ITER_H_
#define FOUNDATION_DATA_HASH_MAP_ENTRY_ITER_H_

#include <cstdint>

#include "foundation/data/hash_map.h"

namespace rzfoundation {
namespace impl {

class HashMap::EntryIter final : public data::IRZMap::Iterator {
 public:
  // The table is not retained.
  explicit EntryIter(const HashMap* map);

  bool HasNext() const override;
  data::RZMapEntry Next() override;

 private:
  // Moves to the head of the first non-empty bucket from bucket on, or to the
  // end.
  void EnterBucketFrom(std::int32_t bucket);

  const HashMap* map_;
  std::int32_t bucket_;
  const Node* node_;
};

}  // namespace impl
}  // namespace rzfoundation

#endif  // FOUNDATION_DATA_HASH_MAP_ENTRY_ITER_H_
