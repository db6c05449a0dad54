#include "foundation/base/exception.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/base/autorelease_pool.h"
#include "foundation/base/checked_cast.h"
#include "foundation/base/malloc_allocator.h"
#include "foundation/base/raise.h"
#include "foundation/data/literal.h"
#include "foundation/data/string.h"
#include "foundation/util/stack_trace.h"

namespace rzfoundation {
namespace base {
namespace {

std::string Utf8(const data::IRZString* text) {
  return text != nullptr ? text->GetUTF8() : "(null)";
}

// Runs raise and returns what it threw, as T.
template <class T, class Raise>
T Caught(Raise raise) {
  // An exception of another class is not caught here. It leaves the function and fails the test in
  // the runner.
  try {
    raise();
  } catch (const T& caught) {
    return caught;
  }
  ADD_FAILURE() << "nothing of the expected class was thrown";
  // Reached when nothing was thrown. The failure is already recorded, and the object just
  // satisfies the return type, so T must be constructible from a null message.
  return T(nullptr);
}

TEST(ExceptionTest, RaiseFunctionsBuildTheirMessages) {
  AutoReleaseScope pool;
  struct Case {
    const char* name;
    std::string message;
    std::string thrown;
  };
  auto messageOf = [](auto raise) { return Utf8(Caught<RZException>(raise).Message()); };
  const Case cases[] = {
      {"index 7 of 5", "Index out of bounds 7  [0:5]",
       messageOf([] { RaiseIndexCheckFailure(7, 5); })},
      {"index in a range", "Index out of bounds -1  [2:5]", messageOf([] {
         RaiseIndexOutOfBounds(-1, data::RZRange{2, 3});
       })},
      {"range starting inside", "Index out of bounds 4  [0:3]", messageOf([] {
         RaiseRangeCheckFailure(data::RZRange{2, 2}, 3);
       })},
      {"range starting outside", "Index out of bounds 4  [0:3]", messageOf([] {
         RaiseRangeCheckFailure(data::RZRange{4, 0}, 3);
       })},
      {"negative length", "length < 0", messageOf([] { RaiseLengthCheckFailure(-1); })},
      {"negative size", "size < 0", messageOf([] { RaiseSizeCheckFailure(); })},
      {"null pointer", "", messageOf([] { RaiseNullPtr(); })},
      {"out of memory", "Out of memory", messageOf([] { RaiseOutOfMemory(); })},
      {"formatted", "state 3 of x", messageOf([] { RaiseIllegalState("state %d of %s", 3, "x"); })},
  };
  for (const Case& c : cases) EXPECT_EQ(c.thrown, c.message) << c.name;
}

// EXPECT_THROW also accepts classes derived from the one named, so each line names the most
// specific class it means to check.
TEST(ExceptionTest, EachRaiseFunctionThrowsItsClass) {
  AutoReleaseScope pool;
  EXPECT_THROW(RaiseIllegalArgument("x"), RZIllegalArgument);
  EXPECT_THROW(RaiseIllegalState("x"), RZIllegalState);
  EXPECT_THROW(RaiseOutOfRange("x"), RZOutOfRange);
  EXPECT_THROW(RaiseUnsupportedOperation("x"), RZUnsupportedOperation);
  EXPECT_THROW(RaiseEndOfFile("<End Of File>"), io::RZEndOfFile);
  EXPECT_THROW(RaiseTimeOut("x"), io::RZTimeOut);
  EXPECT_THROW(RaiseException("x"), RZException);
  EXPECT_THROW(RaiseNullPtr(), RZNullPtr);
  EXPECT_THROW(RaiseOutOfMemory(), RZOutOfMemory);
  // The sign of the length picks the class: -5 is an illegal argument, while 5 raises the null
  // pointer exception.
  EXPECT_THROW(RaiseLengthCheckFailure(-5), RZIllegalArgument);
  EXPECT_THROW(RaiseLengthCheckFailure(5), RZNullPtr);
  EXPECT_THROW(RaiseIndexCheckFailure(7, 5), RZOutOfRange);
}

TEST(ExceptionTest, CopiesShareOneTraceAndEqualMessages) {
  AutoReleaseScope pool;
  RZIllegalState original = Caught<RZIllegalState>([] { RaiseIllegalState("broken"); });
  util::IRZStackTrace* trace = original.Trace();
  ASSERT_NE(trace, nullptr);
  // Other holders may have counts of the trace too, so the test compares with this starting value
  // and not with a fixed number.
  const std::int32_t countBefore = trace->RetainCount();
  {
    RZIllegalState copy = original;
    EXPECT_EQ(copy.Trace(), trace);
    // The copy retains the trace instead of duplicating it, and gives its count back when the
    // block ends.
    EXPECT_EQ(trace->RetainCount(), countBefore + 1);
    EXPECT_TRUE(copy.Message()->Equals(original.Message()));
  }
  EXPECT_EQ(trace->RetainCount(), countBefore);
}

TEST(ExceptionTest, TraceStartsAtTheRaisingCode) {
  AutoReleaseScope pool;
  RZIllegalState caught = Caught<RZIllegalState>([] { RaiseIllegalState("x"); });
  auto* trace = static_cast<util::BackTrace*>(caught.Trace());
  ASSERT_NE(trace, nullptr);
  // How deep the stack is depends on who runs the test, so just the limits are checked: at least
  // one frame, at most kMaxFrames.
  EXPECT_GT(trace->GetFrameCount(), 0);
  EXPECT_LE(trace->GetFrameCount(), util::BackTrace::kMaxFrames);
}

TEST(ExceptionTest, NullMessageIsAllowed) {
  RZException exception(nullptr);
  EXPECT_EQ(exception.Message(), nullptr);
}

TEST(ExceptionTest, LogWritesClassMessageAndTrace) {
  AutoReleaseScope pool;
  RZIllegalState withTrace = Caught<RZIllegalState>([] { RaiseIllegalState("broken"); });
  ::testing::internal::CaptureStderr();
  withTrace.Log(1);
  std::string log = ::testing::internal::GetCapturedStderr();
  // The search starts after the part of the line that varies and stops before the address of the
  // first frame, which varies as well.
  EXPECT_NE(log.find(" : ERROR rzfoundation::base::RZIllegalState: broken\r\nTrace:    1 0X"),
            std::string::npos)
      << log;
  EXPECT_EQ(log.substr(log.size() - 2), "\r\n");
}

TEST(ExceptionTest, CheckedCast) {
  AutoReleaseScope pool;
  EXPECT_EQ(CheckedCast<data::IRZString>(nullptr), nullptr);
  // Held as IRZType, so that the cast has to find the class at run time.
  IRZType* literal = RZ_LITERAL("text");
  EXPECT_EQ(CheckedCast<data::IRZString>(literal), literal);
  // An allocator is a counted object but no string. The message names its dynamic class and the
  // class asked for.
  RZBadCast bad = Caught<RZBadCast>([] { CheckedCast<data::IRZString>(Malloc::Shared()); });
  EXPECT_EQ(Utf8(bad.Message()),
            "Cannot cast <rzfoundation::base::Malloc> to <rzfoundation::data::IRZString>");
}

}  // namespace
}  // namespace base
}  // namespace rzfoundation
