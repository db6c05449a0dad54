/*
 * Looking a status up and insisting on it are separate steps, so a caller can read or keep other
 * values before a missing status raises.
 */
#include "library/result_values.h"

#include "foundation/base/raise.h"
#include "foundation/data/literal.h"
#include "foundation/data/number.h"

namespace kwex {
namespace hestal {
namespace library {

rzfoundation::data::IRZNumber* StatusResult(const rzfoundation::data::IRZMap* results) {
  return ResultValue<rzfoundation::data::IRZNumber>(results, RZ_LITERAL("status"));
}

std::int32_t RequiredStatus(const rzfoundation::data::IRZNumber* status) {
  // Only absence raises; a status of 0 is returned as 0.
  if (status == nullptr) rzfoundation::base::RaiseNullPtr();
  return status->IntValue();
}

}  // namespace library
}  // namespace hestal
}  // namespace kwex
