// ListIter: the iterator of every list. It reads through ItemAt, so a list
// that shrank meanwhile makes Next raise RZOutOfRange.
#ifndef FOUNDATION_DATA_LIST_ITER_H_
#define FOUNDATION_DATA_LIST_ITER_H_

#include <cstdint>

#include "foundation/data/iterator.h"

namespace rzfoundation {
namespace data {

class IRZList;

class ListIter final : public IRZIterator {
 public:
  // Holds no reference to list, which must outlive the iterator. The walk
  // ends at the count list has now.
  explicit ListIter(const IRZList* list);

  bool HasNext() const override;
  // Raises RZIllegalState "current_ == limit_" after the last item.
  IRZType* Next() override;

 private:
  const IRZList* const list_;
  std::int32_t current_;
  const std::int32_t limit_;
  const std::int32_t step_;
};

}  // namespace data
}  // namespace rzfoundation

#endif  // FOUNDATION_DATA_LIST_ITER_H_
