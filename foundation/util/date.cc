/*
 * Holds a point in time as seconds in a double and derives equality, hash, text and milliseconds
 * from it.
 */
#include "foundation/util/date.h"

#include <ctime>

#include "foundation/data/string_appender.h"
#include "foundation/data/truncation.h"
#include "platform/crt.h"

namespace rzfoundation {
namespace util {

namespace {

// 3000-12-31 23:59:59 UTC, the last second every platform's local-time
// conversion accepts.
constexpr std::int64_t kLastCalendarSecond = 32535215999;

const char* const kWeekdays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                               "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

}  // namespace

Date* Date::Create(double seconds) { return new Date(seconds); }

bool Date::Equals(const IRZType* other) const {
  // Compares exactly, also with another IRZDate implementation; null or an object that is no date
  // gives false.
  const auto* date = dynamic_cast<const IRZDate*>(other);
  return date != nullptr && date->GetTime() == seconds_;
}

std::uint32_t Date::Hash() const {
  // The fraction is dropped, so 1.25 and 1.75 share hash 1 without being equal, while equal dates
  // still hash alike.
  return static_cast<std::uint32_t>(data::TruncateToInt64(seconds_));
}

void Date::Describe(data::IRZStringAppender& appender) const {
  const std::int64_t seconds = data::TruncateToInt64(seconds_);
  std::tm local;
  // Decided before local is read, because the name tables are indexed with its fields.
  if (seconds < 0 || seconds > kLastCalendarSecond || !PlatformLocalTime(seconds, &local)) {
    IRZType::Describe(appender);
    appender.AppendFormat(" { time = %f }", seconds_);
    return;
  }
  appender.AppendFormat("%s %s %02d %02d:%02d:%02d %04d", kWeekdays[local.tm_wday],
                        kMonths[local.tm_mon], local.tm_mday, local.tm_hour, local.tm_min,
                        local.tm_sec, local.tm_year + 1900);
}

double Date::GetTime() const { return seconds_; }

std::int64_t Date::GetMillis() const {
  const double millis = seconds_ * 1000;
  // Rounds halves away from zero: 0.0625 seconds is 62.5 and gives 63, and -0.0625 gives -63,
  // where truncation alone would give 62 and -62.
  return data::TruncateToInt64(millis >= 0 ? millis + 0.5 : millis - 0.5);
}

}  // namespace util
}  // namespace rzfoundation
