// Reading the agent's answer: a value by key, null when the key is absent,
// RZBadCast when it holds another kind of value. "status" is required.
#ifndef LIBRARY_RESULT_VALUES_H_
#define LIBRARY_RESULT_VALUES_H_

#include <cstdint>

#include "foundation/base/checked_cast.h"
#include "foundation/data/map.h"
#include "foundation/data/string.h"

namespace rzfoundation {
namespace data {
class IRZNumber;
class IRZString;
}  // namespace data
}  // namespace rzfoundation

namespace kwex {
namespace hestal {
namespace library {

// Borrowed from results.
template <class Value>
Value* ResultValue(const rzfoundation::data::IRZMap* results,
                   const rzfoundation::data::IRZString* key) {
  return rzfoundation::CheckedCast<Value>(results->Get(key));
}

// The "status" number of results, or null.
rzfoundation::data::IRZNumber* StatusResult(const rzfoundation::data::IRZMap* results);

// The 32-bit value of a status that was looked up; a missing one (null)
// raises RZNullPtr.
std::int32_t RequiredStatus(const rzfoundation::data::IRZNumber* status);

}  // namespace library
}  // namespace hestal
}  // namespace kwex

#endif  // LIBRARY_RESULT_VALUES_H_
