// Map: the immutable map. Its constructor fills it and nothing changes it
// afterwards, so it may be read from several threads at once.
#ifndef FOUNDATION_DATA_HASHED_MAP_H_
#define FOUNDATION_DATA_HASHED_MAP_H_

#include <cstdarg>
#include <cstdint>

#include "foundation/data/hash_map_holder.h"

namespace rzfoundation {
namespace data {

class Map final : public impl::HashMapHolder<IRZMap> {
 public:
  // The entries of source in the order of its iterator; of equal keys the
  // first stays.
  explicit Map(const IRZMap& source);
  // pairs entries: key and value, then pairs - 1 more pairs read from
  // further, each key followed by its value. Of equal keys the first stays.
  Map(std::int32_t pairs, IRZType* key, IRZType* value, va_list further);

  // Itself, retained.
  Map* Clone() const override;
};

}  // namespace data
}  // namespace rzfoundation

#endif  // FOUNDATION_DATA_HASHED_MAP_H_
