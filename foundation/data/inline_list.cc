/*
 * Places a list and its item pointers in a single allocation, with the array starting right behind
 * the object. Allocate sizes the block, the two factories fill and retain the items, and the
 * destructor releases them.
 */
#include "foundation/data/inline_list.h"

#include <cstddef>

#include "foundation/data/item_array.h"

namespace rzfoundation {
namespace data {

static_assert(sizeof(List) % alignof(IRZType*) == 0, "item pointers follow the object directly");

List* List::Create(std::int32_t count, IRZType* const* items) {
  List* list = Allocate(count);
  RetainItems(items, count, list->Items());
  return list;
}

List* List::CreateCopy(const IRZList& source) {
  List* list = Allocate(source.GetCount());
  IRZType** items = list->Items();
  source.GetAllItems(items);
  // The new list's own array served as the buffer, so the items are retained in place.
  RetainItems(items, list->count_, items);
  return list;
}

List::~List() { ReleaseItems(Items(), count_); }

List* List::Clone() const { return IRZType::Retain(const_cast<List*>(this)); }

std::int32_t List::GetCount() const { return count_; }

void List::GetItems(IRZType** destination, RZRange range) const {
  CopyItems(Items(), count_, destination, range);
}

IRZType* List::ItemAt(std::int32_t index) const { return ItemOf(Items(), count_, index); }

List* List::Allocate(std::int32_t count) {
  // The size passed to new is extra room behind the object: three items add 24 bytes with 8-byte
  // pointers.
  return new (static_cast<std::size_t>(count) * sizeof(IRZType*)) List(count);
}

IRZType** List::Items() const { return reinterpret_cast<IRZType**>(const_cast<List*>(this) + 1); }

}  // namespace data
}  // namespace rzfoundation
