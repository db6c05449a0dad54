/*
 * Wraps a non-zero double as a number object; the integer conversions go through truncation to 64
 * bits.
 */
#include "foundation/data/double_value.h"

#include <cmath>

#include "foundation/data/int_value.h"
#include "foundation/data/string_appender.h"
#include "foundation/data/truncation.h"

namespace rzfoundation {
namespace data {

IRZNumber* Double::Create(double value) {
  // True for -0.0 as well, but not for NaN, which becomes a Double.
  if (value == 0.0) return Int::Create(0);
  return new Double(value);
}

std::uint32_t Double::Hash() const {
  constexpr double kModulus = 4294967295.0;
  const double magnitude = std::fabs(value_);
  const double whole = std::floor(magnitude);
  // The sign is dropped, and the fraction is scaled to 32 bits and added: 2.5 gives 2 + 2147483647
  // = 2147483649.
  const std::int64_t sum =
      TruncateToInt64(std::fmod(whole, kModulus)) + TruncateToInt64((magnitude - whole) * kModulus);
  return static_cast<std::uint32_t>(sum);
}

void Double::Describe(IRZStringAppender& appender) const { appender.AppendFormat("%f", value_); }

// Going through 64 bits makes 4294967297.0 give 1.
std::int32_t Double::IntValue() const { return static_cast<std::int32_t>(LongValue()); }

std::int64_t Double::LongValue() const { return TruncateToInt64(value_); }

double Double::DoubleValue() const { return value_; }

bool Double::IsReal() const { return true; }

bool Double::IsLong() const { return true; }

}  // namespace data
}  // namespace rzfoundation
