// IRZCollection: a counted group of objects that can be walked.
#ifndef FOUNDATION_DATA_COLLECTION_H_
#define FOUNDATION_DATA_COLLECTION_H_

#include <cstdint>

#include "foundation/data/cloning.h"

namespace rzfoundation {
namespace data {

class IRZIterator;

class IRZCollection : public IRZCloning {
 public:
  IRZCollection* Clone() const override = 0;

  virtual std::int32_t GetCount() const = 0;
  // Autoreleased; walks the items in their order.
  virtual IRZIterator* NewIterator() const = 0;
  // Copies the GetCount() item pointers into destination, not retained.
  virtual void GetAllItems(IRZType** destination) const = 0;
  virtual bool Contains(const IRZType* object) const = 0;
  // Whether every item of other is contained here; true for an empty other.
  // A null other raises RZNullPtr.
  virtual bool ContainsAll(const IRZCollection* other) const;
};

}  // namespace data
}  // namespace rzfoundation

#endif  // FOUNDATION_DATA_COLLECTION_H_
