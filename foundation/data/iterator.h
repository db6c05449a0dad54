// IRZIterator: a walk over the items of a collection.
#ifndef FOUNDATION_DATA_ITERATOR_H_
#define FOUNDATION_DATA_ITERATOR_H_

#include "foundation/base/type.h"

namespace rzfoundation {
namespace data {

class IRZIterator : public IRZType {
 public:
  virtual bool HasNext() const = 0;
  // The next item, borrowed from the collection.
  virtual IRZType* Next() = 0;
};

}  // namespace data
}  // namespace rzfoundation

#endif  // FOUNDATION_DATA_ITERATOR_H_
