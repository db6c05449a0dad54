/*
 * Decides equality between numbers of different classes through their virtual accessors.
 */
#include "foundation/data/number.h"

#include <cmath>

namespace rzfoundation {
namespace data {

bool IRZNumber::Equals(const IRZType* other) const {
  if (other == this) return true;
  const auto* number = dynamic_cast<const IRZNumber*>(other);
  if (number == nullptr) return false;
  // As doubles, 2^53 and 2^53 + 1 would be equal; as integers they differ.
  if (!IsReal() && !number->IsReal()) return LongValue() == number->LongValue();
  const double value = DoubleValue();
  const double otherValue = number->DoubleValue();
  if (std::isnan(value) && std::isnan(otherValue)) return true;
  return value == otherValue;
}

}  // namespace data
}  // namespace rzfoundation
