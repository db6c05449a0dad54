/*
 * Gives integers and reals one equality, built on the accessors that concrete numbers supply.
 */
#include "foundation/data/number.h"

#include <cmath>

#include "foundation/base/cached_cast.h"

namespace rzfoundation {
namespace data {

bool IRZNumber::Equals(const IRZType* other) const {
  if (other == this) return true;
  const auto* number = base::CachedCast<const IRZNumber>(other);
  if (number == nullptr) return false;
  // Kept apart from doubles, since 2^53 and 2^53 + 1 round to the same double.
  if (!IsReal() && !number->IsReal()) return LongValue() == number->LongValue();
  const double value = DoubleValue();
  const double otherValue = number->DoubleValue();
  if (std::isnan(value) && std::isnan(otherValue)) return true;
  return value == otherValue;
}

}  // namespace data
}  // namespace rzfoundation
