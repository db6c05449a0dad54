/*
 * Passes error codes straight to ValueOfZeroSize, which decides what a size of zero means for a
 * variable, so that rare failures need no real system call.
 */
#include "foundation/system/environment_variable.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/base/autorelease_pool.h"
#include "foundation/data/literal.h"
#include "system_test_util.h"

namespace rzfoundation {
namespace system {
namespace {

TEST(EnvironmentVariableTest, ZeroSizeMeansDefaultEmptyOrFailure) {
  base::AutoReleaseScope pool;
  data::IRZString* name = RZ_LITERAL("NAME");
  data::IRZString* fallback = RZ_LITERAL("fallback");
  // Code 203 gives back the default itself, even when null, while 234 gives the empty string and
  // ignores the default.
  EXPECT_EQ(ValueOfZeroSize(name, fallback, 203), fallback);
  EXPECT_EQ(ValueOfZeroSize(name, nullptr, 203), nullptr);
  EXPECT_EQ(ValueOfZeroSize(name, fallback, 234), data::EmptyString());

  // Code 5 has its own class and 8 the general one. Code 0 must raise too, rather than pass for an
  // empty value.
  const struct {
    std::uint32_t code;
    const char* className;
  } failures[] = {
      {5, "rzfoundation::system::RZAccessDenied"},
      {8, "rzfoundation::system::RZSysError"},
      {0, "rzfoundation::system::RZSysError"},
  };
  for (const auto& c : failures) {
    const Raised raised = Catch([&] { ValueOfZeroSize(name, fallback, c.code); });
    EXPECT_EQ(raised.className, c.className) << c.code;
    EXPECT_EQ(raised.code, static_cast<std::int32_t>(c.code));
    // For code 5 this is "GetEnvironmentVariable('NAME') failed <5: "; the system's own text
    // follows.
    const std::string prefix =
        "GetEnvironmentVariable('NAME') failed <" + std::to_string(c.code) + ": ";
    EXPECT_EQ(raised.message.rfind(prefix, 0), 0u) << raised.message;
  }
}

}  // namespace
}  // namespace system
}  // namespace rzfoundation
