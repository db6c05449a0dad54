/*
 * Holds the two boolean objects, each built by its own instantiation of Instance, so that ValueOf
 * only chooses between them.
 */
#include "foundation/data/bool_value.h"

#include "foundation/data/string_appender.h"

namespace rzfoundation {
namespace data {

template <bool kValue>
Bool* Bool::Instance() {
  // The static object is a pointer into raw storage, so no destructor runs at exit.
  alignas(Bool) static unsigned char storage[sizeof(Bool)];
  static Bool* const instance = new (base::kStaticStorage, storage) Bool(kValue);
  return instance;
}

Bool* Bool::True() { return Instance<true>(); }

Bool* Bool::False() { return Instance<false>(); }

Bool* Bool::ValueOf(bool value) { return value ? True() : False(); }

void Bool::Describe(IRZStringAppender& appender) const {
  appender.AppendCString(value_ ? "true" : "false");
}

bool Bool::BoolValue() const { return value_; }

}  // namespace data
}  // namespace rzfoundation
