// IRZCloning: objects that can give an immutable snapshot of themselves.
#ifndef FOUNDATION_DATA_CLONING_H_
#define FOUNDATION_DATA_CLONING_H_

#include "foundation/base/type.h"

namespace rzfoundation {
namespace data {

class IRZCloning : public IRZType {
 public:
  // An owned count of an immutable snapshot: immutable objects return
  // themselves retained, mutable ones a new immutable copy.
  virtual IRZCloning* Clone() const = 0;
};

}  // namespace data
}  // namespace rzfoundation

#endif  // FOUNDATION_DATA_CLONING_H_
