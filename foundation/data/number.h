// IRZNumber: the numeric values, 64-bit integers and doubles, which compare
// equal across the two kinds.
#ifndef FOUNDATION_DATA_NUMBER_H_
#define FOUNDATION_DATA_NUMBER_H_

#include <cstdint>

#include "foundation/base/type.h"

namespace rzfoundation {
namespace data {

class IRZNumber : public IRZType {
 public:
  // Integers compare as integers; as soon as one side is real both compare
  // as doubles, where NaN equals NaN and +0.0 equals -0.0.
  bool Equals(const IRZType* other) const override;

  virtual std::int32_t IntValue() const = 0;
  virtual std::int64_t LongValue() const = 0;
  virtual double DoubleValue() const = 0;
  // True for floating-point numbers.
  virtual bool IsReal() const = 0;
  // True when the value needs more than 32 bits.
  virtual bool IsLong() const = 0;
};

}  // namespace data
}  // namespace rzfoundation

#endif  // FOUNDATION_DATA_NUMBER_H_
