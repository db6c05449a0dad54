// A host that returns from main while its event threads poll, without
// Terminate2: the library ends them as it goes, without a word on standard
// error, whether Shutdown joins the thread or it ends at its own test of the
// flag.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "support/process_runner.h"
#include "support/reference_agent.h"
#include "support/wait.h"

namespace {

using HostExitTest = test_agent::ReferenceAgentTest;

TEST_F(HostExitTest, AHostThatLeavesWhileItsEventThreadsPollEndsQuietly) {
  const std::string patience = std::to_string(
      std::chrono::duration_cast<std::chrono::milliseconds>(test_agent::kPatience).count());
  for (const char* registrations : {"1", "3"}) {
    SCOPED_TRACE(registrations);
    const test_agent::ChildProcess::Result result = test_agent::RunProcess(
        test_agent::BesideTestProgram(RZ_POLLING_HOST_NAME), {registrations, patience});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.out, "delivered\n");
    // Under Wine the agent that the host started writes its own lines to
    // the host's standard error too; none of them is an error.
    EXPECT_EQ(result.err.find(" : ERROR "), std::string::npos) << result.err;
    EXPECT_EQ(result.err.find(" : FATAL "), std::string::npos) << result.err;
  }
}

}  // namespace
