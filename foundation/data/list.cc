/*
 * Builds comparison, hashing, description, search and iteration on the few virtual calls a
 * concrete list supplies. Equals and IndexOf walk from index 0 and read the count once, so the
 * Equals of an item must not shorten the list during the walk.
 */
#include "foundation/data/list.h"

#include "foundation/base/cached_cast.h"
#include "foundation/data/collection_description.h"
#include "foundation/data/list_iter.h"
#include "foundation/data/string_appender.h"

namespace rzfoundation {
namespace data {

bool IRZList::Equals(const IRZType* other) const {
  if (other == this) return true;
  const auto* list = base::CachedCast<const IRZList>(other);
  if (list == nullptr) return false;
  const std::int32_t count = GetCount();
  // Without this test a list of 2 items could equal one of 3 that starts with the same 2.
  if (list->GetCount() != count) return false;
  for (std::int32_t index = 0; index < count; ++index) {
    if (!ItemAt(index)->Equals(list->ItemAt(index))) return false;
  }
  return true;
}

std::uint32_t IRZList::Hash() const { return static_cast<std::uint32_t>(GetCount()); }

void IRZList::Describe(IRZStringAppender& appender) const {
  DescribeListWith(appender, *this,
                   [&appender](const IRZType* item) { appender.AppendFormat("%@", item); });
}

IRZIterator* IRZList::NewIterator() const { return IRZType::AutoRelease(new ListIter(this)); }

void IRZList::GetAllItems(IRZType** destination) const {
  GetItems(destination, RZRange{0, GetCount()});
}

bool IRZList::Contains(const IRZType* object) const { return IndexOf(object) != -1; }

std::int32_t IRZList::IndexOf(const IRZType* object) const {
  const std::int32_t count = GetCount();
  for (std::int32_t index = 0; index < count; ++index) {
    // The stored item is asked, not object: items are never null, so the call always has a
    // receiver.
    if (ItemAt(index)->Equals(object)) return index;
  }
  return -1;
}

}  // namespace data
}  // namespace rzfoundation
