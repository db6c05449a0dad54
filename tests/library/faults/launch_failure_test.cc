// An installation whose agent cannot run: the executable is missing or not
// a program, or it is a program that ends at once without serving its
// pipes. Invoke fails with NULL and one ERROR line; once the agent is
// installed properly, an Invoke after Terminate starts it and works.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "foundation/base/autorelease_pool.h"
#include "foundation/system/environment.h"
#include "hestalclient.h"
#include "support/host_buffer.h"
#include "support/log_capture.h"
#include "support/pipe_folder.h"
#include "support/process_runner.h"
#include "support/reference_agent.h"
#include "support/scoped_variable.h"
#include "support/user_pipes.h"

namespace {

namespace fs = std::filesystem;

// A folder laid out as the common program files, removed at the end, whose
// agent executable the test puts there.
class BrokenInstallation {
 public:
  BrokenInstallation() {
    rzfoundation::base::AutoReleaseScope pool;
    root_ = fs::temp_directory_path() /
            ("rz-faults-" +
             std::to_string(rzfoundation::system::IRZEnvironment::Shared()->GetProcessId()));
    fs::create_directories(AgentFolder());
  }
  ~BrokenInstallation() {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }

  std::string Root() const { return root_.u8string(); }
  fs::path AgentFolder() const { return root_ / "Zirvo" / "YAVHestal4"; }
  fs::path AgentPath() const { return AgentFolder() / "YAVHestal.exe"; }

 private:
  fs::path root_;
};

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
  BrokenInstallation installation_;
  test_agent::ScopedVariable commonFiles_{"CommonProgramFiles(x86)", installation_.Root().c_str()};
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

// The launcher keeps looking for the pipe for its whole two minutes before
// the call fails.
TEST_F(LaunchFailureTest, AnAgentThatEndsAtOnceFailsTheCallOnceTheLauncherGivesUp) {
  fs::copy_file(test_agent::BesideTestProgram(RZ_EXIT_AT_ONCE_NAME), installation_.AgentPath());
  const fs::path mark = installation_.AgentFolder() / "started";
  const test_agent::ScopedVariable argument("zirvo-qor.launchparam", mark.u8string().c_str());
  char* response = reinterpret_cast<char*>(1);
  const std::string log =
      test_agent::CaptureLog([&] { response = Invoke("echo", "upper", "hello"); });
  EXPECT_EQ(response, nullptr);
  test_agent::ExpectLogged(log, "rzfoundation::io::RZFileNotFound: ");
  EXPECT_TRUE(fs::exists(mark)) << "the program was not started";
  ExpectTheRealAgentStartsAfterTerminate();
}

}  // namespace
