// The reference agent as the library starts it in a test: installed below
// the build folder, and given one launch argument, a config file in a folder
// of the test's own, that makes it end a second after its last client and
// write its process id to a file there; and the wait for its end, since a
// test that starts one leaves none running.
//
//   ReferenceAgentInstalled installed({/*idleExit=*/1, /*hold=*/kShortHold});
//   ... calls that start the agent, then Terminate and Terminate2 ...
//   EXPECT_TRUE(installed.AwaitAgentEnd());
#ifndef TESTS_SUPPORT_REFERENCE_AGENT_H_
#define TESTS_SUPPORT_REFERENCE_AGENT_H_

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "foundation/base/autorelease_pool.h"
#include "foundation/data/string.h"
#include "foundation/system/environment.h"
#include "support/pipe_folder.h"
#include "support/process_end.h"
#include "support/scoped_variable.h"
#include "support/scratch_folder.h"
#include "support/wait.h"

namespace test_agent {

// <build>/agent-root beside the folder of the test programs, where the
// agent is installed as the library looks for it.
inline std::string AgentRoot() {
  rzfoundation::base::AutoReleaseScope pool;
  const std::filesystem::path tests(
      rzfoundation::system::IRZEnvironment::Shared()->GetExecutablePath()->GetUTF8());
  return (tests.parent_path().parent_path() / "agent-root").u8string();
}

// A hold for the agent's polls that ends them soon after the library's last
// one: an agent ends only after the polls it holds, however early their
// client has gone.
constexpr double kShortHold = 0.5;

// What a test's agent is told besides where its process id goes.
struct AgentConfig {
  // Seconds after its last client.
  double idleExit = 1;
  // How long a poll for events waits; the agent's own when not given.
  std::optional<double> hold;
};

// The process id in a pid file, once the file holds all of it (the line and
// its newline); nothing otherwise.
inline std::optional<std::uint32_t> ReadPidFile(const std::filesystem::path& file) {
  std::ifstream stream(file, std::ios::binary);
  std::string line;
  if (!std::getline(stream, line) || stream.eof() || line.empty() ||
      line.find_first_not_of("0123456789") != std::string::npos) {
    return std::nullopt;
  }
  return static_cast<std::uint32_t>(std::stoul(line));
}

// For its life, the library starts the agent installed below root (the
// build's, AgentRoot, unless named), configured as config says, with its
// config and pid files in a scratch folder.
class ReferenceAgentInstalled {
 public:
  explicit ReferenceAgentInstalled(const AgentConfig& config = AgentConfig(),
                                   const std::string& root = AgentRoot())
      : root_(root),
        installation_("CommonProgramFiles(x86)", root_.c_str()),
        launchParameter_("zirvo-qor.launchparam", WriteConfig(config).c_str()) {}

  ReferenceAgentInstalled(const ReferenceAgentInstalled&) = delete;
  ReferenceAgentInstalled& operator=(const ReferenceAgentInstalled&) = delete;

  // Where the agent writes its process id.
  std::filesystem::path PidFile() const { return folder_.Path() / "agent.pid"; }

  // Whether no agent of this installation runs: there is no pid file, or its
  // process has ended. Connects to nothing.
  bool NoAgentRuns() const {
    const std::optional<std::uint32_t> pid = ReadPidFile(PidFile());
    return !pid || !ProcessRuns(*pid);
  }

  // Until the agent whose id the pid file holds has ended; at once when it
  // holds none.
  ::testing::AssertionResult AwaitAgentEnd() const {
    const std::optional<std::uint32_t> pid = ReadPidFile(PidFile());
    if (!pid || AwaitProcessEnd(*pid, kPatience)) return ::testing::AssertionSuccess();
    return GaveUpWaiting("the agent to end", kPatience);
  }

 private:
  // The launch argument that hands the agent its config file.
  std::string WriteConfig(const AgentConfig& config) const {
    const std::filesystem::path file = folder_.Path() / "agent.conf";
    std::ostringstream text;
    text << "# The agent of one test\n"
         << "idle-exit=" << config.idleExit << "\n"
         << "pid-file=" << PidFile().u8string() << "\n";
    if (config.hold) text << "hold=" << *config.hold << "\n";
    std::ofstream(file, std::ios::binary) << text.str();
    return "--config=" + file.u8string();
  }

  const std::string root_;
  const ScratchFolder folder_{"rz reference agent"};
  ScopedVariable installation_;
  ScopedVariable launchParameter_;
};

// Pipes of the test's own, a pool, and the reference agent installed.
class ReferenceAgentTest : public ::testing::Test {
 protected:
  explicit ReferenceAgentTest(const AgentConfig& config = AgentConfig(),
                              const std::string& root = AgentRoot())
      : installed_(config, root) {}

  PipeFolder folder_;
  rzfoundation::base::AutoReleaseScope pool_;
  ReferenceAgentInstalled installed_;
};

}  // namespace test_agent

#endif  // TESTS_SUPPORT_REFERENCE_AGENT_H_
