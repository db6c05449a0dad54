// An installation whose agent cannot start: the executable is missing or not
// a program. Invoke fails at once with NULL and one ERROR line; once the
// agent is installed properly, an Invoke after Terminate starts it and works.
// (A program that starts but ends at once is the library suite's case: there
// the launcher can give up sooner than the exports' two minutes.)
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "foundation/base/autorelease_pool.h"
#include "hestalclient.h"
#include "support/broken_installation.h"
#include "support/host_buffer.h"
#include "support/log_capture.h"
#include "support/pipe_folder.h"
#include "support/reference_agent.h"

namespace {

namespace fs = std::filesystem;

class LaunchFailureTest : public ::testing::Test {
 protected:
  // Once the real agent is installed, an Invoke after Terminate starts it.
  void ExpectTheRealAgentStartsAfterTerminate() {
    Terminate();
    const test_agent::ReferenceAgentInstalled installed;
    EXPECT_EQ(test_agent::TakeBuffer(Invoke("echo", "upper", "again")), "AGAIN");
    Terminate();
    EXPECT_TRUE(installed.AwaitAgentEnd());
  }

  test_agent::PipeFolder folder_;
  rzfoundation::base::AutoReleaseScope pool_;
  test_agent::BrokenInstallation installation_;
};

TEST_F(LaunchFailureTest, AnAgentThatCannotStartFailsAtOnce) {
  struct Case {
    const char* name;
    // Puts the executable in place, or leaves it out.
    void (*install)(const fs::path& agent);
  };
  const Case cases[] = {
      {"missing", [](const fs::path&) {}},
      {"not a program",
       [](const fs::path& agent) {
         std::ofstream(agent) << "not a program\n";
         fs::permissions(agent, fs::perms::owner_read | fs::perms::owner_write);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::error_code ignored;
    fs::remove(installation_.AgentPath(), ignored);
    c.install(installation_.AgentPath());
    char* response = reinterpret_cast<char*>(1);
    const std::string log =
        test_agent::CaptureLog([&] { response = Invoke("echo", "upper", "hello"); });
    EXPECT_EQ(response, nullptr);
    test_agent::ExpectLogged(log, "ShellExecuteEx() failed <");
    ExpectTheRealAgentStartsAfterTerminate();
  }
}

}  // namespace
