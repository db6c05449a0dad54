/*
 * Answers the reading half of the map interface from the one table inside the object, so the
 * immutable and the mutable map compare, hash and print alike. The template bodies are compiled
 * here for the two interfaces named at the end; another interface needs its own line there to
 * link.
 */
#include "foundation/data/hash_map_holder.h"

#include "foundation/base/cached_cast.h"
#include "foundation/data/collection_description.h"
#include "foundation/data/string_appender.h"

namespace rzfoundation {
namespace impl {

template <class Interface>
bool HashMapHolder<Interface>::Equals(const IRZType* other) const {
  if (other == this) return true;
  const auto* map = base::CachedCast<const data::IRZMap>(other);
  // Equal counts are required before values are compared, so a map of 3 entries never equals one
  // of 4 that contains them all.
  return map != nullptr && map->GetCount() == table_.GetCount() && table_.ValuesMatch(*map);
}

template <class Interface>
std::uint32_t HashMapHolder<Interface>::Hash() const {
  // Equal maps have equal counts and so hash alike, as Equals demands. Adding or removing an entry
  // changes the hash.
  return static_cast<std::uint32_t>(table_.GetCount());
}

template <class Interface>
void HashMapHolder<Interface>::Describe(data::IRZStringAppender& appender) const {
  data::DescribeMapWith(appender, *this, [&appender](const data::RZMapEntry& entry) {
    appender.AppendFormat("%@", entry.value);
  });
}

template <class Interface>
std::int32_t HashMapHolder<Interface>::GetCount() const {
  return table_.GetCount();
}

template <class Interface>
IRZType* HashMapHolder<Interface>::Get(const IRZType* key) const {
  return table_.Get(key);
}

template <class Interface>
bool HashMapHolder<Interface>::ContainsValue(const IRZType* value) const {
  return table_.ContainsValue(value);
}

template <class Interface>
data::IRZMap::Iterator* HashMapHolder<Interface>::NewIterator() const {
  return table_.NewIterator();
}

template class HashMapHolder<data::IRZMap>;
template class HashMapHolder<data::IRZMutableMap>;

}  // namespace impl
}  // namespace rzfoundation
