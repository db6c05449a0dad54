// HashMapHolder: what Map and MutableMap share, an object header followed by
// the one table that holds the entries.
#ifndef FOUNDATION_DATA_HASH_MAP_HOLDER_H_
#define FOUNDATION_DATA_HASH_MAP_HOLDER_H_

#include <cstdint>

#include "foundation/data/hash_map.h"
#include "foundation/data/map.h"
#include "foundation/data/mutable_map.h"

namespace rzfoundation {
namespace impl {

template <class Interface>
class HashMapHolder : public Interface {
 public:
  // Equal to any map of as many entries whose values under the same keys are
  // equal, whatever the order of the entries.
  bool Equals(const IRZType* other) const override;
  // The entry count.
  std::uint32_t Hash() const override;
  // The object, the count and a line for each entry.
  void Describe(data::IRZStringAppender& appender) const override;

  std::int32_t GetCount() const override;
  IRZType* Get(const IRZType* key) const override;
  bool ContainsValue(const IRZType* value) const override;
  data::IRZMap::Iterator* NewIterator() const override;

  const HashMap& GetTable() const { return table_; }

 protected:
  explicit HashMapHolder(std::int32_t capacity) : table_(capacity) {}

  HashMap table_;
};

extern template class HashMapHolder<data::IRZMap>;
extern template class HashMapHolder<data::IRZMutableMap>;

}  // namespace impl
}  // namespace rzfoundation

#endif  // FOUNDATION_DATA_HASH_MAP_HOLDER_H_
