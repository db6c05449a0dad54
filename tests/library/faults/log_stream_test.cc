// A host whose standard error is closed, or is a full disk: the library's
// log line goes nowhere, the host still gets its results and exits
// normally, and nothing of the log reaches the agent's pipe.
#include <gtest/gtest.h>

#include <string>

#include "support/process_runner.h"
#include "support/reference_agent.h"

namespace {

using LogStreamTest = test_agent::ReferenceAgentTest;

TEST_F(LogStreamTest, ALostStandardErrorNeitherFailsTheHostNorReachesThePipe) {
  struct Case {
    const char* how;
    bool here;
  };
  const Case cases[] = {
      {"closed", true},
#ifdef _WIN32
      {"full", false},
#else
      {"full", true},
#endif
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    if (!c.here) continue;
    const test_agent::ChildProcess::Result result =
        test_agent::RunProcess(test_agent::BesideTestProgram(RZ_FAILING_HOST_NAME), {c.how});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.out, "(NULL)\nSTILL HERE\n");
    EXPECT_TRUE(installed_.AwaitAgentEnd());
  }
#ifdef _WIN32
  GTEST_SKIP() << "Windows has no device that refuses every byte; only a closed standard error "
                  "was tried";
#endif
}

}  // namespace
