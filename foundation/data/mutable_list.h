// IRZMutableList: a list edited in place. It retains what it stores and
// releases what it drops; each edit returns the list itself.
#ifndef FOUNDATION_DATA_MUTABLE_LIST_H_
#define FOUNDATION_DATA_MUTABLE_LIST_H_

#include <cstdint>

#include "foundation/data/list.h"

namespace rzfoundation {
namespace data {

class IRZMutableList : public IRZList {
 public:
  // Appends the count items in array order. Every item is checked before
  // any is appended: a negative count raises RZIllegalArgument "length < 0",
  // a null array with a non-zero count or a null item RZNullPtr.
  virtual IRZMutableList* AddAll(std::int32_t count, IRZType* const* items) = 0;
  // An index from 0 to the count; later items move up by one.
  virtual IRZMutableList* Insert(std::int32_t index, IRZType* object) = 0;
  // Retains the new item before it releases the old one.
  virtual IRZMutableList* Set(std::int32_t index, IRZType* object) = 0;
  // Later items move down over the range.
  virtual IRZMutableList* RemoveRange(RZRange range) = 0;

  // Removes every item of range that Equals object, walking from the end of
  // the range so that a removal moves only items already examined.
  IRZMutableList* RemoveAll(const IRZType* object, RZRange range);
  IRZMutableList* RemoveAll(const IRZType* object);
};

}  // namespace data
}  // namespace rzfoundation

#endif  // FOUNDATION_DATA_MUTABLE_LIST_H_
