/*
 * Checks how a Date built from a double of seconds rounds to milliseconds, compares, hashes and
 * prints. The tests build dates through MakeDate and read the printed form through Described,
 * which goes through the "%@" format. Expected calendar texts start from LocalSeconds, so they
 * hold in whatever time zone the machine uses.
 */
#include "foundation/util/date.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <limits>
#include <string>

#include "foundation/base/autorelease_pool.h"
#include "foundation/base/ref.h"
#include "foundation/data/format.h"
#include "foundation/data/int_value.h"
#include "foundation/data/string.h"

namespace rzfoundation {
namespace util {
namespace {

RZRef<Date> MakeDate(double seconds) { return RZRef<Date>(Date::Create(seconds)); }

std::string Described(const IRZType* object) {
  return data::StringWithFormat("%@", object)->GetUTF8();
}

class DateTest : public ::testing::Test {
 private:
  // Covers the strings that Described takes from StringWithFormat and does not release itself.
  base::AutoReleaseScope pool_;
};

// Halves move away from zero: 0.0025 s is 2.5 ms and gives 3, while -0.0025 gives -3. A value too
// large for 64 bits, such as 1e300, stops at the maximum.
TEST_F(DateTest, MillisRoundHalfAwayFromZero) {
  const struct {
    double seconds;
    std::int64_t millis;
  } cases[] = {
      {1.0005, 1001},
      {-1.0005, -1001},
      {0.0, 0},
      {0.0004, 0},
      {-0.0004, 0},
      {0.0025, 3},
      {-0.0025, -3},
      {1700000000.123, 1700000000123},
      {1e300, std::numeric_limits<std::int64_t>::max()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.seconds);
    RZRef<Date> date = MakeDate(c.seconds);
    // The time must come back as the exact double, since rounding belongs to GetMillis alone.
    EXPECT_EQ(date->GetTime(), c.seconds);
    EXPECT_EQ(date->GetMillis(), c.millis);
  }
}

TEST_F(DateTest, EqualityAndHash) {
  RZRef<Date> date = MakeDate(5.9);
  EXPECT_TRUE(date->Equals(MakeDate(5.9).Get()));
  // 5.9 and 5.0 both have 5 as their whole seconds, yet they are different dates.
  EXPECT_FALSE(date->Equals(MakeDate(5.0).Get()));
  RZRef<data::Int> five(data::Int::Create(5));
  EXPECT_FALSE(date->Equals(five.Get()));
  EXPECT_FALSE(date->Equals(nullptr));

  // The hash is the whole seconds, cut toward zero, in their low 32 bits: -5.9 becomes -5, or
  // 0xFFFFFFFB, and 4294967303 is 2^32 + 7, which leaves 7.
  const struct {
    double seconds;
    std::uint32_t hash;
  } cases[] = {
      {5.9, 5},
      {-5.9, 0xFFFFFFFBu},
      {4294967303.5, 7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.seconds);
    EXPECT_EQ(MakeDate(c.seconds)->Hash(), c.hash);
  }
}

// The seconds of a local calendar time, whatever the machine's time zone.
double LocalSeconds(int year, int month, int day, int hour, int minute, int second) {
  std::tm local{};
  local.tm_year = year - 1900;
  local.tm_mon = month - 1;
  local.tm_mday = day;
  local.tm_hour = hour;
  local.tm_min = minute;
  local.tm_sec = second;
  // A negative value makes mktime work out whether daylight saving time applies on that date.
  local.tm_isdst = -1;
  return static_cast<double>(std::mktime(&local));
}

TEST_F(DateTest, DescriptionIsTheLocalCalendarTime) {
  const struct {
    double seconds;
    const char* text;
  } cases[] = {
      {LocalSeconds(2024, 2, 29, 13, 5, 9) + 0.75, "Thu Feb 29 13:05:09 2024"},
      {LocalSeconds(1970, 1, 2, 0, 0, 0), "Fri Jan 02 00:00:00 1970"},
      {LocalSeconds(2001, 9, 30, 23, 59, 58), "Sun Sep 30 23:59:58 2001"},
      {LocalSeconds(2999, 12, 30, 12, 0, 0), "Mon Dec 30 12:00:00 2999"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Described(MakeDate(c.seconds).Get()), c.text);
  }
}

TEST_F(DateTest, DescriptionOutsideTheCalendarRange) {
  const struct {
    double seconds;
    const char* time;
  } cases[] = {
      {-1.0, "-1.000000"},
      {32535216000.0, "32535216000.000000"},
  };
  for (const auto& c : cases) {
    RZRef<Date> date = MakeDate(c.seconds);
    char expected[128];
    // Outside the range the text falls back to the class name, the object's address as 16
    // upper-case hex digits and the seconds with six decimals.
    std::snprintf(expected, sizeof expected, "<rzfoundation::util::Date 0X%016llX> { time = %s }",
                  static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(date.Get())),
                  c.time);
    EXPECT_EQ(Described(date.Get()), expected);
  }
}

}  // namespace
}  // namespace util
}  // namespace rzfoundation
