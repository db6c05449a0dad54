// Int: a signed 64-bit integer value. The integers -1 to 9 exist once each,
// immortal, so the common small values never allocate.
#ifndef FOUNDATION_DATA_INT_VALUE_H_
#define FOUNDATION_DATA_INT_VALUE_H_

#include <cstdint>

#include "foundation/data/number.h"

namespace rzfoundation {
namespace data {

class Int final : public IRZNumber {
 public:
  // The cached instance for -1 to 9, otherwise a new Int.
  static Int* Create(std::int64_t value);
  // Autoreleased.
  static Int* CreateAutoreleased(std::int32_t value);

  // The low 32 bits of the magnitude.
  std::uint32_t Hash() const override;
  // Decimal.
  void Describe(IRZStringAppender& appender) const override;

  // The low 32 bits.
  std::int32_t IntValue() const override;
  std::int64_t LongValue() const override;
  double DoubleValue() const override;
  bool IsReal() const override;
  // True outside the signed 32-bit range.
  bool IsLong() const override;

 private:
  static Int* const* Cache();

  explicit Int(std::int64_t value) : value_(value) {}

  const std::int64_t value_;
};

}  // namespace data
}  // namespace rzfoundation

#endif  // FOUNDATION_DATA_INT_VALUE_H_
