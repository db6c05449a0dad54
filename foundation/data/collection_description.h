// The descriptions maps and lists give of themselves, with the writing of
// each value left to the caller, so that a description that must write some
// values its own way keeps the one format:
//   "<%& %#p>", " { count = %u, pairs = (\n", "\t%@ = %@\n" an entry, ") }"
//   "<%& %#p>", " { count = %u, values = (\n", "\t%u : %@\n" an item, ") }"
#ifndef FOUNDATION_DATA_COLLECTION_DESCRIPTION_H_
#define FOUNDATION_DATA_COLLECTION_DESCRIPTION_H_

#include <cstdint>

#include "foundation/base/autorelease_pool.h"
#include "foundation/data/list.h"
#include "foundation/data/map.h"
#include "foundation/data/string_appender.h"

namespace rzfoundation {
namespace data {

// map's description, the entries in iteration order, each value written by
// writeValue(entry) where the map's own writes "%@".
template <class WriteValue>
void DescribeMapWith(IRZStringAppender& appender, const IRZMap& map, WriteValue writeValue);

// list's description, each item written by writeItem(item) where the list's
// own writes "%@".
template <class WriteItem>
void DescribeListWith(IRZStringAppender& appender, const IRZList& list, WriteItem writeItem);

template <class WriteValue>
void DescribeMapWith(IRZStringAppender& appender, const IRZMap& map, WriteValue writeValue) {
  map.IRZType::Describe(appender);
  appender.AppendFormat(" { count = %u, pairs = (\n", map.GetCount());
  // The iterator goes with the description, however long the caller's pool
  // lives.
  base::AutoReleaseScope pool;
  for (IRZMap::Iterator* entries = map.NewIterator(); entries->HasNext();) {
    const RZMapEntry entry = entries->Next();
    appender.AppendFormat("\t%@ = ", entry.key);
    writeValue(entry);
    appender.AppendFormat("\n");
  }
  appender.AppendCString(") }");
}

template <class WriteItem>
void DescribeListWith(IRZStringAppender& appender, const IRZList& list, WriteItem writeItem) {
  list.IRZType::Describe(appender);
  const std::int32_t count = list.GetCount();
  appender.AppendFormat(" { count = %u, values = (\n", count);
  for (std::int32_t index = 0; index < count; ++index) {
    appender.AppendFormat("\t%u : ", index);
    writeItem(list.ItemAt(index));
    appender.AppendFormat("\n");
  }
  appender.AppendCString(") }");
}

}  // namespace data
}  // namespace rzfoundation

#endif  // FOUNDATION_DATA_COLLECTION_DESCRIPTION_H_
