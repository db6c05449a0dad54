// AgentTest: a test with an agent of its own, served in the test's process
// on pipes whose names no other test (nor another test process) uses, in a
// pipe folder of its own where the system has one.
#ifndef TESTS_AGENT_AGENT_FIXTURE_H_
#define TESTS_AGENT_AGENT_FIXTURE_H_

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "agent/agent_options.h"
#include "agent/agent_server.h"
#include "agent_client.h"
#include "foundation/base/autorelease_pool.h"
#include "foundation/data/format.h"
#include "foundation/system/environment.h"
#include "support/pipe_folder.h"

namespace kwex {
namespace hestal {
namespace agent {

// "\\.\pipe\yav-agent-test-<process>-<serial>-<tag>", owned: tests run in
// parallel processes.
inline data::IRZString* CreateUniquePipeName(const char* tag) {
  static std::atomic<int> serial{0};
  return data::CreateStringWithFormat(
      "\\\\.\\pipe\\yav-agent-test-%u-%d-%s",
      rzfoundation::system::IRZEnvironment::Shared()->GetProcessId(), ++serial, tag);
}

// An AgentServer on a thread of the test, stopped and joined at the end.
class InProcessAgent {
 public:
  // Clients can connect once it has returned.
  explicit InProcessAgent(const AgentOptions& options)
      : server_(RetainRef(AgentServer::Create(options))),
        listening_(server_->Listen()),
        thread_([this] {
          rzfoundation::base::AutoReleaseScope pool;
          outcome_ = server_->Run();
        }) {
    EXPECT_TRUE(listening_) << "another server has the pipes";
  }
  ~InProcessAgent() {
    server_->Stop();
    Join();
  }

  InProcessAgent(const InProcessAgent&) = delete;
  InProcessAgent& operator=(const InProcessAgent&) = delete;

  // Waits, without a limit, for Run to return; its outcome.
  AgentServer::Outcome Join() {
    if (thread_.joinable()) thread_.join();
    return outcome_;
  }
  void Stop() { server_->Stop(); }

 private:
  const RZRef<AgentServer> server_;
  const bool listening_;
  AgentServer::Outcome outcome_ = AgentServer::Outcome::kStopped;
  std::thread thread_;
};

class AgentTest : public ::testing::Test {
 protected:
  AgentTest()
      : controlPipe_(CreateUniquePipeName("control")), mainPipe_(CreateUniquePipeName("main")) {}

  // The options of the test's agent: its own pipes, a short hold time, and
  // no idle exit unless a test asks for one.
  AgentOptions Options() const {
    AgentOptions options;
    options.holdTime = 0.2;
    options.idleTime = 0;
    options.controlPipe = RetainRef(controlPipe_.Get());
    options.mainPipe = RetainRef(mainPipe_.Get());
    return options;
  }

  void StartAgent() { StartAgent(Options()); }
  void StartAgent(const AgentOptions& options) { agent_.reset(new InProcessAgent(options)); }

  const data::IRZString* ControlPipe() const { return controlPipe_.Get(); }
  const data::IRZString* MainPipe() const { return mainPipe_.Get(); }

  rzfoundation::base::AutoReleaseScope pool_;
  test_agent::PipeFolder folder_;
  const RZRef<data::IRZString> controlPipe_;
  const RZRef<data::IRZString> mainPipe_;
  // Declared last: it stops before anything else goes.
  std::unique_ptr<InProcessAgent> agent_;
};

}  // namespace agent
}  // namespace hestal
}  // namespace kwex

#endif  // TESTS_AGENT_AGENT_FIXTURE_H_
