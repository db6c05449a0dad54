// YAVHestal.exe itself, started through the shell from its installation
// folder as the client library starts it.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "agent_client.h"
#include "agent_fixture.h"
#include "foundation/ncomm/agent_launcher.h"
#include "foundation/ncomm/pipe_factory.h"
#include "foundation/ncomm/service.h"
#include "foundation/system/environment.h"
#include "foundation/system/paths.h"
#include "foundation/system/sys_error.h"
#include "foundation/system/win32_calls.h"
#include "platform/win32.h"
#include "support/marker_forms.h"
#include "support/pipe_folder.h"
#include "support/reference_agent.h"

namespace kwex {
namespace hestal {
namespace agent {
namespace {

using rzfoundation::system::IRZEnvironment;

// How long the agent may take to start, or to end once idle: far more than
// it needs, so that only an agent that never gets there fails.
constexpr auto kPatience = std::chrono::seconds(60);
constexpr auto kPollInterval = std::chrono::milliseconds(20);

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

class ExecutableTest : public ::testing::Test {
 protected:
  ExecutableTest()
      : controlPipe_(CreateUniquePipeName("control")), mainPipe_(CreateUniquePipeName("main")) {}

  ~ExecutableTest() override {
    for (const std::filesystem::path& log : logs_) {
      std::error_code ignored;
      std::filesystem::remove(log, ignored);
    }
  }

  // The installed agent; autoreleased.
  static data::IRZString* AgentPath() {
    return rzfoundation::system::PathCombine(Text(test_agent::AgentRoot().c_str()),
                                             Text("Zirvo\\YAVHestal4\\YAVHestal.exe"));
  }

  // The agent's arguments, autoreleased: the test's pipes, a new log whose
  // path goes to *log, and an end idleExit seconds after the last client, so
  // that no agent outlives a failed test for long; then extra.
  data::IRZList* Arguments(int idleExit, const std::vector<const char*>& extra,
                           std::filesystem::path* log) {
    static std::atomic<int> serial{0};
    *log = std::filesystem::temp_directory_path() /
           ("yav-agent-test-" + std::to_string(IRZEnvironment::Shared()->GetProcessId()) + "-" +
            std::to_string(++serial) + ".log");
    logs_.push_back(*log);
    std::vector<IRZType*> items = {data::StringWithFormat("--control-pipe=%@", controlPipe_.Get()),
                                   data::StringWithFormat("--main-pipe=%@", mainPipe_.Get()),
                                   data::StringWithFormat("--log-file=%s", log->u8string().c_str()),
                                   data::StringWithFormat("--idle-exit=%d", idleExit)};
    for (const char* argument : extra) items.push_back(Text(argument));
    return data::ListWithItems(static_cast<std::int32_t>(items.size()), items.data());
  }

  // Starts the agent with Arguments(1, extra); returns the log's path.
  std::filesystem::path Launch(const std::vector<const char*>& extra) {
    std::filesystem::path log;
    data::IRZString* parameters =
        rzfoundation::system::JoinQuotedArguments(Arguments(1, extra, &log));
    SHELLEXECUTEINFOW info = {};
    info.cbSize = sizeof info;
    info.fMask = SEE_MASK_FLAG_NO_UI | SEE_MASK_UNICODE | SEE_MASK_NO_CONSOLE;
    info.lpVerb = Text("open")->GetUTF16();
    info.lpFile = AgentPath()->GetUTF16();
    info.lpParameters = parameters->GetUTF16();
    info.nShow = SW_SHOWNORMAL;
    rzfoundation::win32::ShellExecuteExW(&info);
    return log;
  }

  // A client of the pipe, once the agent serves it.
  std::unique_ptr<AgentClient> Connect(const data::IRZString* pipe) {
    for (auto deadline = std::chrono::steady_clock::now() + kPatience;;) {
      try {
        return std::unique_ptr<AgentClient>(new AgentClient(pipe));
      } catch (const rzfoundation::io::RZFileNotFound&) {
        if (std::chrono::steady_clock::now() > deadline) throw;
      }
      std::this_thread::sleep_for(kPollInterval);
    }
  }

  // The log once its agent has written its last line, which ends with how
  // it ended.
  static std::string AwaitEnd(const std::filesystem::path& log) {
    for (auto deadline = std::chrono::steady_clock::now() + kPatience;;) {
      const std::string text = ReadFile(log);
      if (text.find(" ends: ") != std::string::npos) return text;
      if (std::chrono::steady_clock::now() > deadline) {
        ADD_FAILURE() << "the agent did not end: " << text;
        return text;
      }
      std::this_thread::sleep_for(kPollInterval);
    }
  }

  rzfoundation::base::AutoReleaseScope pool_;
  test_agent::PipeFolder folder_;
  const RZRef<data::IRZString> controlPipe_;
  const RZRef<data::IRZString> mainPipe_;
  std::vector<std::filesystem::path> logs_;
};

TEST_F(ExecutableTest, ServesBothPipesOnlyOnceAndEndsWhenIdleWithoutLoggingSecrets) {
  const std::string secret =
      "client-secret-" + std::to_string(IRZEnvironment::Shared()->GetProcessId());
  const std::string password =
      "proxy-password-" + std::to_string(IRZEnvironment::Shared()->GetProcessId());
  const std::filesystem::path log = Launch({"--verbose", "-launchedbykwex"});
  std::unique_ptr<AgentClient> control = Connect(controlPipe_.Get());
  std::unique_ptr<AgentClient> main = Connect(mainPipe_.Get());

  // A second agent of the same pipes leaves them to the first.
  const std::string second = AwaitEnd(Launch({}));
  EXPECT_NE(second.find(" ends: served by another agent"), std::string::npos) << second;

  data::IRZMap* echoed = main->Call("qor.invoke", MapOf({{"qor.serviceId", Text("echo")},
                                                         {"qor.function", Text("upper")},
                                                         {"qor.request", Text("loud")}}));
  EXPECT_EQ(StringOf(echoed, "response"), "LOUD");
  const std::string reference = StringOf(
      control->Call("kwex.vuqconnect",
                    MapOf({{"sessionid", Text("4242.1")}, {"productcycleinfo", Number(0)}})),
      "message");
  data::IRZMap* token =
      control->Call("kwex.vuqfetchaccesstoken", MapOf({{"vuqref", Text(reference.c_str())},
                                                       {"clientid", Text("client")},
                                                       {"clientsecret", Text(secret.c_str())},
                                                       {"useraccountguid", Text("user")},
                                                       {"serviceaccountguid", Text("service")},
                                                       {"vuqscope", Text("scope")}}));
  EXPECT_EQ(StatusOf(token), 0);
  const std::string tokenText = StringOf(token, "message");
  EXPECT_EQ(StatusOf(control->Call("kwex.vuqsetproxycredentials",
                                   MapOf({{"proxyusername", Text("proxy-user")},
                                          {"proxypassword", Text(password.c_str())}}))),
            0);
  control->Close();
  main->Close();

  const std::string text = AwaitEnd(log);
  EXPECT_NE(text.find(" ends: idle"), std::string::npos) << text;
  EXPECT_TRUE(test_agent::PipeIsGone(Utf8(controlPipe_.Get())));
  EXPECT_TRUE(test_agent::PipeIsGone(Utf8(mainPipe_.Get())));
  // What happened is there, the secrets are not.
  for (const char* line :
       {"Connection 1 on", "Connection 2 on", "Call \"kwex.vuqfetchaccesstoken\"",
        "Access token issued on vuq-1", "Proxy credentials set for proxy-user"}) {
    EXPECT_NE(text.find(line), std::string::npos) << line << " in\n" << text;
  }
  for (const std::string& hidden : {secret, password, tokenText}) {
    EXPECT_EQ(test_agent::MarkerFormIn(text, hidden), "") << hidden << " in\n" << text;
  }
}

// As the client library reaches the agent: the launcher finds no agent,
// starts it and waits for its pipe; a later connection finds it running.
TEST_F(ExecutableTest, TheLauncherStartsTheAgentOnceForTheService) {
  // Well over the second between the launcher's attempts: an agent that
  // ended before the launcher looked would fail the test.
  constexpr int kIdleExit = 3;
  std::filesystem::path log;
  ncomm::AgentLauncher* launcher =
      ncomm::AgentLauncher::Create(AgentPath(), Arguments(kIdleExit, {"--verbose"}, &log),
                                   ncomm::PipeFactory::Create(mainPipe_.Get()), 10.0);
  ncomm::NCService* service = ncomm::NCService::Create(launcher, 1, 0);
  ncomm::NCRequest* request = ncomm::NCRequest::Create(Text("qor.invoke"));
  request->GetParams()->Put(Text("qor.serviceId"), Text("echo"));
  request->GetParams()->Put(Text("qor.function"), Text("upper"));
  request->GetParams()->Put(Text("qor.request"), Text("loud"));
  EXPECT_EQ(StringOf(service->Execute(request)->GetResults(), "response"), "LOUD");

  // With the agent running, connecting starts nothing: the agent that
  // answered listens again already.
  launcher->CreateChannel()->Close();
  service->Dispose(false);

  const std::string text = AwaitEnd(log);
  EXPECT_NE(text.find(" ends: idle"), std::string::npos) << text;
  EXPECT_NE(text.find("Connection 2: the client left at once"), std::string::npos) << text;
  EXPECT_EQ(text.find(" started"), text.rfind(" started")) << text;
}

}  // namespace
}  // namespace agent
}  // namespace hestal
}  // namespace kwex
