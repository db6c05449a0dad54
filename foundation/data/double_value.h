// Double: a floating-point value. Zero is never a Double: it is the cached
// integer 0, whichever sign it came with.
#ifndef FOUNDATION_DATA_DOUBLE_VALUE_H_
#define FOUNDATION_DATA_DOUBLE_VALUE_H_

#include <cstdint>

#include "foundation/data/number.h"

namespace rzfoundation {
namespace data {

class Double final : public IRZNumber {
 public:
  // The cached Int 0 for a value that compares equal to 0.0, otherwise a new
  // Double.
  static IRZNumber* Create(double value);

  // Integral values in the 32-bit range hash like the Int of the same
  // magnitude.
  std::uint32_t Hash() const override;
  // As "%f".
  void Describe(IRZStringAppender& appender) const override;

  // The low 32 bits of LongValue.
  std::int32_t IntValue() const override;
  // Truncated toward zero; beyond the 64-bit range the nearest bound, NaN 0.
  std::int64_t LongValue() const override;
  double DoubleValue() const override;
  bool IsReal() const override;
  bool IsLong() const override;

 private:
  explicit Double(double value) : value_(value) {}

  const double value_;
};

}  // namespace data
}  // namespace rzfoundation

#endif  // FOUNDATION_DATA_DOUBLE_VALUE_H_
