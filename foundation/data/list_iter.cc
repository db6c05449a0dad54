/*
 * Walks a list by index up to the count captured at construction, fetching each item from the list
 * only when asked, so items appended later are not visited.
 */
#include "foundation/data/list_iter.h"

#include "foundation/base/raise.h"
#include "foundation/data/list.h"

namespace rzfoundation {
namespace data {

ListIter::ListIter(const IRZList* list)
    : list_(list), current_(0), limit_(list->GetCount()), step_(1) {}

bool ListIter::HasNext() const { return current_ != limit_; }

IRZType* ListIter::Next() {
  if (current_ == limit_) base::RaiseIllegalState("current_ == limit_");
  // Read before current_ advances, so a raise from ItemAt leaves the position unchanged.
  IRZType* item = list_->ItemAt(current_);
  current_ += step_;
  return item;
}

}  // namespace data
}  // namespace rzfoundation
