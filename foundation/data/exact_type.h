// IsExactly: whether an object is of exactly the class T, told by the
// address of its type_info alone. Much cheaper than a dynamic_cast, which
// walks the class hierarchy, so hot paths test the foundation's own common
// classes this way first. Within the one module that made the object, its
// class has one type_info; a miss only sends the caller down its general
// path.
#ifndef FOUNDATION_DATA_EXACT_TYPE_H_
#define FOUNDATION_DATA_EXACT_TYPE_H_

#include <typeinfo>

#include "foundation/base/type.h"

namespace rzfoundation {
namespace data {

// object must not be null.
template <class T>
bool IsExactly(const IRZType* object) {
  return &typeid(*object) == &typeid(T);
}

}  // namespace data
}  // namespace rzfoundation

#endif  // FOUNDATION_DATA_EXACT_TYPE_H_
