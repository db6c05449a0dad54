// The reference agent as the library starts it in a test: installed below
// the build folder and ending a second after its last client; and the wait
// for its end, since a test that starts one leaves none running.
#ifndef TESTS_SUPPORT_REFERENCE_AGENT_H_
#define TESTS_SUPPORT_REFERENCE_AGENT_H_

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "foundation/base/autorelease_pool.h"
#include "foundation/base/exception.h"
#include "foundation/data/string.h"
#include "foundation/data/string_factory.h"
#include "foundation/io/timeout_channel.h"
#include "foundation/ncomm/pipe_factory.h"
#include "foundation/system/environment.h"
#include "foundation/system/sys_error.h"
#include "support/pipe_folder.h"
#include "support/scoped_variable.h"

namespace test_agent {

// <build>/agent-root beside the folder of the test programs, where the
// agent is installed as the library looks for it.
inline std::string AgentRoot() {
  rzfoundation::base::AutoReleaseScope pool;
  const std::filesystem::path tests(
      rzfoundation::system::IRZEnvironment::Shared()->GetExecutablePath()->GetUTF8());
  return (tests.parent_path().parent_path() / "agent-root").u8string();
}

// For its life, the library starts the agent of AgentRoot, which ends a
// second after its last client.
class ReferenceAgentInstalled {
 private:
  const std::string root_ = AgentRoot();
  ScopedVariable installation_{"CommonProgramFiles(x86)", root_.c_str()};
  ScopedVariable idleExit_{"zirvo-qor.launchparam", "--idle-exit=1"};
};

// Pipes of the test's own, a pool, and the reference agent installed.
class ReferenceAgentTest : public ::testing::Test {
 protected:
  PipeFolder folder_;
  rzfoundation::base::AutoReleaseScope pool_;
  ReferenceAgentInstalled installed_;
};

// Whether nothing serves the pipe; a busy one is served.
inline bool PipeIsGone(const std::string& name) {
  rzfoundation::base::AutoReleaseScope pool;
  try {
    rzfoundation::ncomm::PipeFactory::Create(rzfoundation::data::StringWithUTF8(name.c_str()))
        ->CreateChannel()
        ->Close();
    return false;
  } catch (const rzfoundation::io::RZFileNotFound&) {
    return true;
  } catch (const rzfoundation::base::IRZException&) {
    return false;
  }
}

// Until PipeIsGone, for a minute at the most. Each probe is a connection,
// which starts the agent's idle time again, so the probes come less often
// than the agent idles before it ends.
inline bool AwaitPipeGone(const std::string& name) {
  for (auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);;) {
    if (PipeIsGone(name)) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  }
}

}  // namespace test_agent

#endif  // TESTS_SUPPORT_REFERENCE_AGENT_H_
