/*
 * Checks the report written just before the process ends, for each way of calling FatalError and
 * for the two places that catch stray exceptions. Each statement runs in a child process, so the
 * test program survives, and the expected text is a regular expression searched for in the child's
 * output. All forms share the line with the location; they differ in what follows it.
 */
#include "foundation/base/fatal_error.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

#include "foundation/base/autorelease_pool.h"
#include "foundation/base/exception.h"
#include "foundation/base/raise.h"
#include "foundation/base/type.h"

namespace rzfoundation {
namespace base {
namespace {

class ThrowingOnDestruction : public IRZType {
 public:
  // A destructor is noexcept by default, and a throw would then end the process in std::terminate
  // before Release could catch and report it. Hence noexcept(false).
  ~ThrowingOnDestruction() noexcept(false) override { RaiseIllegalState("cannot close"); }
};

// Each form writes one FATAL line and ends the process abnormally. Death
// tests match on the child's standard error.
TEST(FatalErrorDeathTest, TextForm) {
  EXPECT_DEATH(FatalError("here", "broken"), "FATAL Fatal error in here\r\n - broken");
}

TEST(FatalErrorDeathTest, LocationOnlyForm) {
  EXPECT_DEATH(FatalError("here"), "FATAL Fatal error in here\r\n");
}

TEST(FatalErrorDeathTest, LibraryExceptionForm) {
  EXPECT_DEATH(
      {
        try {
          // Raised and caught for real, so the exception has a trace for the report to print.
          RaiseIllegalState("state %d", 4);
        } catch (const IRZException& exception) {
          // Passed as a reference to the base class, yet the report names the dynamic class,
          // RZIllegalState.
          FatalError("here", exception);
        }
      },
      "FATAL Fatal error in here\r\nrzfoundation::base::RZIllegalState: state 4\r\nTrace:    1 0X");
}

TEST(FatalErrorDeathTest, StandardExceptionForm) {
  EXPECT_DEATH(FatalError("here", std::runtime_error("gone")),
               "FATAL Fatal error in here\r\nstd::runtime_error - gone");
}

TEST(FatalErrorDeathTest, ExceptionOutOfADestructorIsFatalInRelease) {
  // The new object has one count, so this Release destroys it and meets the exception.
  EXPECT_DEATH(IRZType::Release(new ThrowingOnDestruction),
               "Fatal error in rzfoundation::IRZType::Release\r\n"
               "rzfoundation::base::RZIllegalState: cannot close");
}

TEST(FatalErrorDeathTest, BarrierHandsUnknownExceptionsToTheLocationForm) {
  EXPECT_DEATH(
      {
        try {
          throw 42;
        } catch (...) {
          // Must be called inside a handler, where there is a current exception. An int has
          // neither class name nor message to report, so the location stands alone.
          FatalErrorFromCurrentException("somewhere");
        }
      },
      "FATAL Fatal error in somewhere\r\n");
}

}  // namespace
}  // namespace base
}  // namespace rzfoundation
