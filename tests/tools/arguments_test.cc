/*
 * Checks how a command line is split into options and operands by a table of option specs, and how
 * an option's text is then read as a whole number or as seconds. Parse stores the text without
 * judging it as a number: "--count=2x" parses, and Integer refuses it afterwards. A reader asked
 * for an absent option succeeds with the caller's fallback.
 */
#include "tools/qorctl/arguments.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qorctl {
namespace {

// The flag says whether the option takes a value. Parse refuses "--count" without one and
// "--async=yes" with one.
const std::vector<OptionSpec> kOptions = {{"count", true}, {"async", false}};

TEST(ArgumentsTest, ReadsOptionsInEitherFormAndOperandsAroundThem) {
  Arguments arguments;
  std::string error;
  // Text after "--" is an operand even when it looks like an option, so "--count=9" leaves the
  // earlier 3 in place. A lone "-" is an operand too.
  ASSERT_TRUE(arguments.Parse({"svc", "--count", "3", "fn", "--async", "--", "--count=9", "-"},
                              kOptions, &error))
      << error;
  EXPECT_EQ(arguments.Value("count", ""), "3");
  EXPECT_TRUE(arguments.Has("async"));
  EXPECT_EQ(arguments.Operands(), (std::vector<std::string>{"svc", "fn", "--count=9", "-"}));

  Arguments joined;
  // An empty value counts as given: Value returns "" here and not the fallback.
  ASSERT_TRUE(joined.Parse({"--count=", "x"}, kOptions, &error)) << error;
  EXPECT_EQ(joined.Value("count", "unset"), "");
  EXPECT_FALSE(joined.Has("async"));
  EXPECT_EQ(joined.Value("missing", "fallback"), "fallback");
}

TEST(ArgumentsTest, RefusesWhatItCannotUse) {
  const struct {
    std::vector<std::string> arguments;
    const char* error;
  } cases[] = {
      {{"--bogus"}, "unknown option --bogus"},
      {{"--count"}, "--count needs a value"},
      {{"--async=yes"}, "--async takes no value"},
  };
  for (const auto& c : cases) {
    Arguments arguments;
    std::string error;
    EXPECT_FALSE(arguments.Parse(c.arguments, kOptions, &error));
    EXPECT_EQ(error, c.error);
  }
}

TEST(ArgumentsTest, NumbersAreCheckedAgainstTheirRange) {
  const struct {
    const char* text;
    bool valid;
    long whole;
  } cases[] = {{"1", true, 1}, {"0", false, 0},  {"-2", false, 0},
               {"", false, 0}, {"2x", false, 0}, {"99999999999999999999", false, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    Arguments arguments;
    std::string error;
    ASSERT_TRUE(arguments.Parse({std::string("--count=") + c.text}, kOptions, &error));
    long whole = -1;
    // 1 is the lowest number accepted, so "0" and "-2" fail. 7 is the fallback, as the absent
    // option below shows.
    EXPECT_EQ(arguments.Integer("count", 1, 7, &whole, &error), c.valid) << error;
    if (c.valid) {
      EXPECT_EQ(whole, c.whole);
    }
  }
  const struct {
    const char* text;
    bool valid;
  } seconds[] = {{"0.5", true},  {"30", true},   {"0", false}, {"-1", false},
                 {"nan", false}, {"inf", false}, {"1s", false}};
  for (const auto& c : seconds) {
    SCOPED_TRACE(c.text);
    Arguments arguments;
    std::string error;
    ASSERT_TRUE(arguments.Parse({std::string("--count=") + c.text}, kOptions, &error));
    double value = 0;
    EXPECT_EQ(arguments.Seconds("count", 1, &value, &error), c.valid) << error;
  }
  // Nothing was parsed, so the fallbacks must replace the zeros.
  Arguments none;
  long whole = 0;
  double value = 0;
  std::string error;
  EXPECT_TRUE(none.Integer("count", 1, 7, &whole, &error));
  EXPECT_EQ(whole, 7);
  EXPECT_TRUE(none.Seconds("count", 2.5, &value, &error));
  EXPECT_EQ(value, 2.5);
}

}  // namespace
}  // namespace qorctl
