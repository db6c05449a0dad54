// CheckedCast: an object taken out of a list, map or result, as the
// interface the caller expects.
#ifndef FOUNDATION_BASE_CHECKED_CAST_H_
#define FOUNDATION_BASE_CHECKED_CAST_H_

#include <typeinfo>

#include "foundation/base/cached_cast.h"
#include "foundation/base/class_name.h"
#include "foundation/base/raise.h"
#include "foundation/base/type.h"

namespace rzfoundation {

// Null stays null; an object of another class raises RZBadCast naming both
// classes.
template <class Target>
Target* CheckedCast(IRZType* object) {
  if (object == nullptr) return nullptr;
  if (auto* target = base::CachedCast<Target>(object)) return target;
  char name[base::kClassNameCapacity];
  base::TypeNameOf(typeid(Target), name, sizeof name);
  base::RaiseBadCast(name, object);
}

}  // namespace rzfoundation

#endif  // FOUNDATION_BASE_CHECKED_CAST_H_
