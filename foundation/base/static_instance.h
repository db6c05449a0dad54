// Process-wide immortal singletons in static storage.
#ifndef FOUNDATION_BASE_STATIC_INSTANCE_H_
#define FOUNDATION_BASE_STATIC_INSTANCE_H_

#include "foundation/base/rz_memory.h"

namespace rzfoundation {
namespace base {

// The one instance of T, constructed on first use in static storage with the
// immortal count and never destroyed, so it stays usable while other static
// objects are torn down at exit.
template <class T>
T* StaticInstance() {
  alignas(T) static unsigned char storage[sizeof(T)];
  static T* const instance = new (kStaticStorage, storage) T;
  return instance;
}

}  // namespace base
}  // namespace rzfoundation

#endif  // FOUNDATION_BASE_STATIC_INSTANCE_H_
