// An installation whose agent cannot start: the executable is missing or not
// a program. Invoke fails at once with NULL and one ERROR line; once the
// agent is installed properly, an Invoke after Terminate starts it and works.
// A program that starts but ends at once keeps the launcher trying the pipe
// for two minutes; Terminate and Terminate2 cut that short. (That the call
// fails once the launcher gives up is the library suite's case: there the
// launcher can give up sooner than the exports' two minutes.)
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <system_error>

#include "foundation/base/autorelease_pool.h"
#include "hestalclient.h"
#include "support/broken_installation.h"
#include "support/host_buffer.h"
#include "support/log_capture.h"
#include "support/pipe_folder.h"
#include "support/process_runner.h"
#include "support/reference_agent.h"
#include "support/scoped_variable.h"
#include "support/timed_return.h"
#include "support/wait.h"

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

  // Puts the program that ends at once in the agent's place; the mark
  // appears once the launcher has started it.
  void InstallAnAgentThatEndsAtOnce() {
    fs::copy_file(test_agent::BesideTestProgram(RZ_EXIT_AT_ONCE_NAME), installation_.AgentPath());
  }
  bool AgentStarted() const { return fs::exists(mark_); }

  test_agent::PipeFolder folder_;
  rzfoundation::base::AutoReleaseScope pool_;
  test_agent::BrokenInstallation installation_;
  const fs::path mark_ = installation_.AgentFolder() / "started";
  const test_agent::ScopedVariable launchParameter_{"zirvo-qor.launchparam",
                                                    mark_.u8string().c_str()};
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

// The launcher waits between its attempts under the service's lock;
// Terminate interrupts the wait, and the Invoke fails with its one line.
TEST_F(LaunchFailureTest, TerminateCutsTheLaunchOfAnAgentThatEndsAtOnce) {
  InstallAnAgentThatEndsAtOnce();
  char* response = reinterpret_cast<char*>(1);
  const std::string log = test_agent::CaptureLog([&] {
    std::future<char*> waiting =
        std::async(std::launch::async, [] { return Invoke("echo", "upper", "hello"); });
    EXPECT_TRUE(test_agent::WaitUntil("the agent's start", [&] { return AgentStarted(); }));
    EXPECT_TRUE(test_agent::ReturnsWithinPatience("Terminate", Terminate));
    EXPECT_EQ(waiting.wait_for(test_agent::kPatience), std::future_status::ready);
    response = waiting.get();
  });
  EXPECT_EQ(response, nullptr);
  test_agent::ExpectLogged(log, "Agent launch interrupted");
  fs::remove(installation_.AgentPath());
  ExpectTheRealAgentStartsAfterTerminate();
}

// The same for a control call and Terminate2, which is final for the
// process: the call returns its failure value.
TEST_F(LaunchFailureTest, Terminate2CutsTheLaunchOfAnAgentThatEndsAtOnce) {
  InstallAnAgentThatEndsAtOnce();
  StatusData status = {};
  const std::string log = test_agent::CaptureLog([&] {
    std::future<StatusData> waiting =
        std::async(std::launch::async, [] { return VUQConnect("svc", true); });
    EXPECT_TRUE(test_agent::WaitUntil("the agent's start", [&] { return AgentStarted(); }));
    EXPECT_TRUE(test_agent::ReturnsWithinPatience("Terminate2", Terminate2));
    EXPECT_EQ(waiting.wait_for(test_agent::kPatience), std::future_status::ready);
    status = waiting.get();
  });
  EXPECT_EQ(status.error, 1);
  EXPECT_EQ(status.message, nullptr);
  test_agent::ExpectLogged(log, "Agent launch interrupted");
}

}  // namespace
