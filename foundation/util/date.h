// Date: a point in time, seconds since 1970-01-01 00:00:00 UTC.
#ifndef FOUNDATION_UTIL_DATE_H_
#define FOUNDATION_UTIL_DATE_H_

#include <cstdint>

#include "foundation/base/type.h"

namespace rzfoundation {
namespace util {

class IRZDate : public IRZType {
 public:
  virtual double GetTime() const = 0;
  // Rounded half away from zero.
  virtual std::int64_t GetMillis() const = 0;
};

class Date final : public IRZDate {
 public:
  static Date* Create(double seconds);

  // Any date of the same time.
  bool Equals(const IRZType* other) const override;
  // The low 32 bits of the whole seconds.
  std::uint32_t Hash() const override;
  // Local time, 24 characters as in "Thu Jan 01 00:00:00 1970". Whole seconds
  // outside 1970 to 3000 get the generic form followed by the seconds, the
  // same on every platform.
  void Describe(data::IRZStringAppender& appender) const override;

  double GetTime() const override;
  std::int64_t GetMillis() const override;

 private:
  explicit Date(double seconds) : seconds_(seconds) {}

  const double seconds_;
};

}  // namespace util
}  // namespace rzfoundation

#endif  // FOUNDATION_UTIL_DATE_H_
