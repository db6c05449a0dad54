#include "foundation/ncomm/agent_launcher.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "agent_fixture.h"
#include "foundation/base/exception.h"
#include "foundation/base/ref.h"
#include "foundation/data/int_value.h"
#include "foundation/data/literal.h"
#include "foundation/io/raised_message.h"
#include "foundation/ncomm/pipe_factory.h"
#include "foundation/ncomm/result.h"
#include "foundation/ncomm/service.h"
#include "foundation/system/sys_error.h"
#include "foundation/thread/synchronized.h"
#include "launch_fixture.h"
#include "platform/win32.h"
#include "support/wait.h"

#ifndef _WIN32
#include <unistd.h>
#endif

namespace rzfoundation {
namespace ncomm {
namespace {

// A factory over another that writes down each attempt: "S" for a channel,
// "F" for a failure, in the order they ended, and how many ran at once.
class RecordingFactory final : public INCChannelFactory {
 public:
  explicit RecordingFactory(INCChannelFactory* inner) : inner_(Retain(inner)) {}

  io::IRZTimeoutChannel* CreateChannel() override {
    const int active = ++active_;
    int most = mostActive_.load();
    while (active > most && !mostActive_.compare_exchange_weak(most, active)) {
    }
    try {
      io::IRZTimeoutChannel* channel = inner_->CreateChannel();
      Record('S');
      return channel;
    } catch (...) {
      Record('F');
      throw;
    }
  }

  std::string Attempts() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return attempts_;
  }
  int MostAtOnce() const { return mostActive_.load(); }

 private:
  void Record(char outcome) {
    std::lock_guard<std::mutex> lock(mutex_);
    attempts_.push_back(outcome);
    --active_;
  }

  const RZRef<INCChannelFactory> inner_;
  std::atomic<int> active_{0};
  std::atomic<int> mostActive_{0};
  mutable std::mutex mutex_;
  std::string attempts_;
};

// A factory whose channels come from a function.
class FunctionFactory final : public INCChannelFactory {
 public:
  explicit FunctionFactory(std::function<io::IRZTimeoutChannel*()> create)
      : create_(std::move(create)) {}

  io::IRZTimeoutChannel* CreateChannel() override { return create_(); }

 private:
  const std::function<io::IRZTimeoutChannel*()> create_;
};

// Whether the calling thread holds the monitor of object; it enters it once
// more to look.
bool Holds(const IRZType* object) {
  thread::RZSynchronized probe(object);
  return probe.GetRecord()->GetRecursion() > 1;
}

class AgentLauncherTest : public LaunchTest {
 protected:
  // Records the attempts on inner; the fixture keeps it.
  RecordingFactory* Recording(INCChannelFactory* inner) {
    recording_.Reset(new RecordingFactory(inner));
    return recording_.Get();
  }
  // Records the attempts on pipe.
  RecordingFactory* Recording(data::IRZString* pipe) {
    return Recording(PipeFactory::Create(pipe));
  }

  // An executable beside the agent that does not exist; autoreleased.
  static data::IRZString* MissingAgentPath() {
    const Text agent = fake_agent::Path();
    return String(agent.substr(0, agent.rfind('\\') + 1) + fake_agent::Widen("no-such-agent.exe"));
  }

  // What launching with MissingAgentPath raises.
  static std::string MissingAgentMessage(AgentLauncher* launcher) {
    return io::RaisedMessage<io::RZFileNotFound>([&] { launcher->CreateChannel(); });
  }

  RZRef<RecordingFactory> recording_;
};

// Attempts that failed until the last, which brought a channel.
bool SucceededAfterFailures(const std::string& attempts) {
  return attempts.size() >= 2 && attempts.back() == 'S' &&
         attempts.find_first_not_of('F') == attempts.size() - 1;
}

TEST_F(AgentLauncherTest, StartsTheAgentAndConnectsOnceItServes) {
  data::IRZString* pipe = AgentPipe();
  // The launch arguments reach the agent one by one, blanks, quotes,
  // backslashes before quotes and trailing backslashes included.
  data::IRZList* arguments =
      AgentArguments(pipe, 300,
                     {"a", "b c", "q\"x", "", "trail\\", "a\\\"b", "a\\\\\"b", "t\\\\",
                      "mode\\\" --log-file=/any/path --verbose \\\""});
  AgentLauncher* launcher =
      AgentLauncher::Create(AgentPath(), arguments, Recording(pipe), 60, kTestPollInterval);

  io::IRZTimeoutChannel* channel = launcher->CreateChannel();
  EXPECT_PRED1(SucceededAfterFailures, recording_->Attempts());
  EXPECT_EQ(fake_agent::Values(ReportThrough(channel), "arg"), Texts(arguments));
}

TEST_F(AgentLauncherTest, StartsNothingWhenTheAgentRuns) {
  data::IRZString* pipe = AgentPipe();
  StartAgent(pipe);
  // Starting this agent would fail.
  AgentLauncher* launcher = AgentLauncher::Create(MissingAgentPath(), AgentArguments(pipe, 0),
                                                  Recording(pipe), 60, kTestPollInterval);

  io::IRZTimeoutChannel* channel = launcher->CreateChannel();
  EXPECT_EQ(recording_->Attempts(), "S");
  EXPECT_FALSE(fake_agent::Values(ReportThrough(channel), "pid").empty());
}

// The agent starts but serves another pipe than the one the launcher tries:
// one attempt before the launch, one per whole poll interval in the timeout,
// and the last one.
TEST_F(AgentLauncherTest, TriesOncePerPollIntervalForTheWholeIntervalsThenOnceMore) {
  const struct {
    double timeout;
    double pollInterval;
    const char* attempts;
  } cases[] = {
      // Less than one interval: no polling, at the library's interval too.
      {0.5, kLaunchPollInterval, "FF"},
      {0.04, 0.05, "FF"},
      {std::nan(""), kLaunchPollInterval, "FF"},
      {0.3, std::nan(""), "FF"},
      // 2.9 intervals.
      {0.145, 0.05, "FFFF"},
      {0.29, 0.1, "FFFF"},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(::testing::Message() << test.timeout << " s every " << test.pollInterval << " s");
    data::IRZString* pipe = String(fake_agent::UniquePipeName("unserved"));
    AgentLauncher* launcher =
        AgentLauncher::Create(AgentPath(), AgentArguments(AgentPipe(), 0), Recording(pipe),
                              test.timeout, test.pollInterval);

    const std::string message =
        io::RaisedMessage<io::RZFileNotFound>([&] { launcher->CreateChannel(); });
    EXPECT_EQ(message.rfind(std::string("CreateFile('") + pipe->GetUTF8() + "') failed", 0), 0u)
        << message;
    EXPECT_EQ(recording_->Attempts(), test.attempts);
  }
}

TEST_F(AgentLauncherTest, AMissingExecutableFailsAtOnce) {
  data::IRZString* pipe = String(fake_agent::UniquePipeName("absent"));
  AgentLauncher* launcher =
      AgentLauncher::Create(MissingAgentPath(), AgentArguments(pipe, 0), Recording(pipe), 60);

  const std::string message = MissingAgentMessage(launcher);
  EXPECT_EQ(message.rfind("ShellExecuteEx() failed <2: ", 0), 0u) << message;
  EXPECT_EQ(recording_->Attempts(), "F");
}

#ifdef _WIN32
// Linux lets a client wait for a busy pipe's next free instance instead.
TEST_F(AgentLauncherTest, APipeWhoseInstancesAreAllTakenCountsAsNoAgent) {
  data::IRZString* pipe = String(fake_agent::UniquePipeName("busy"));
  HANDLE server = CreateNamedPipeW(pipe->GetUTF16(), PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED,
                                   PIPE_TYPE_BYTE | PIPE_WAIT, 1, 4096, 4096, 0, nullptr);
  ASSERT_NE(server, INVALID_HANDLE_VALUE);
  {
    fake_agent::Client taken(TextOf(pipe));
    ASSERT_TRUE(taken.IsOpen());
    AgentLauncher* launcher =
        AgentLauncher::Create(MissingAgentPath(), AgentArguments(pipe, 0), Recording(pipe), 60);

    const std::string message = MissingAgentMessage(launcher);
    EXPECT_EQ(message.rfind("ShellExecuteEx() failed <2: ", 0), 0u) << message;
    EXPECT_EQ(recording_->Attempts(), "F");
  }
  CloseHandle(server);
}
#endif

// A refusal for trust cannot be cured by an agent or by waiting: the
// refusal reaches the caller, and starting the agent (which would fail here
// with ShellExecuteEx's error) is never tried.
TEST_F(AgentLauncherTest, AnAccessDeniedRefusalFailsAtOnceWithoutALaunch) {
  RZRef<FunctionFactory> refusing(new FunctionFactory([]() -> io::IRZTimeoutChannel* {
    system::RaiseSystemErrorFormat(ERROR_ACCESS_DENIED, "CreateFile('refused') failed: reason");
  }));
  data::IRZString* pipe = String(fake_agent::UniquePipeName("refused"));
  AgentLauncher* launcher = AgentLauncher::Create(MissingAgentPath(), AgentArguments(pipe, 0),
                                                  Recording(refusing.Get()), 60);

  const std::string message =
      io::RaisedMessage<system::RZAccessDenied>([&] { launcher->CreateChannel(); });
  EXPECT_EQ(message.rfind("CreateFile('refused') failed: reason <5: ", 0), 0u) << message;
  EXPECT_EQ(recording_->Attempts(), "F");
}

#ifndef _WIN32
// Where pipes live in a folder: one that is not private, or that another user
// owns, refuses the pipe, and the launcher fails at once with the folder and
// the reason in its message.
TEST_F(AgentLauncherTest, APipeFolderThatIsNotOursFailsAtOnceWithoutALaunch) {
  namespace fs = std::filesystem;
  const fs::path& folder = folder_.Path();
  const struct {
    const char* what;
    std::function<void()> change;
    bool needsRoot;
    std::string reason;
  } cases[] = {
      {"mode 0755",
       [&] {
         fs::permissions(folder, fs::perms::owner_all | fs::perms::group_read |
                                     fs::perms::group_exec | fs::perms::others_read |
                                     fs::perms::others_exec);
       },
       false, "' has mode 0755, open to other users"},
      {"another owner", [&] { ASSERT_EQ(chown(folder.c_str(), 65534, 65534), 0); }, true,
       "' belongs to user 65534, not to user 0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.needsRoot && geteuid() != 0) continue;
    c.change();
    data::IRZString* pipe = String(fake_agent::UniquePipeName("foreign"));
    AgentLauncher* launcher =
        AgentLauncher::Create(MissingAgentPath(), AgentArguments(pipe, 0), Recording(pipe), 60);

    const std::string message =
        io::RaisedMessage<system::RZAccessDenied>([&] { launcher->CreateChannel(); });
    const std::string expected = std::string("CreateFile('") + pipe->GetUTF8() +
                                 "') failed: the pipe folder '" + folder.string() + c.reason +
                                 " <5: ";
    EXPECT_EQ(message.rfind(expected, 0), 0u) << message;
    EXPECT_EQ(recording_->Attempts(), "F");
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace);
    if (geteuid() == 0) {
      EXPECT_EQ(chown(folder.c_str(), 0, 0), 0);
    }
  }
}
#endif

TEST_F(AgentLauncherTest, ALaunchArgumentThatIsNoStringFailsTheLaunch) {
  data::IRZString* pipe = String(fake_agent::UniquePipeName("absent"));
  IRZType* items[] = {pipe, data::Int::CreateAutoreleased(1500)};
  AgentLauncher* launcher =
      AgentLauncher::Create(AgentPath(), data::ListWithItems(2, items), Recording(pipe), 60);

  EXPECT_THROW(launcher->CreateChannel(), base::RZBadCast);
  EXPECT_EQ(recording_->Attempts(), "F");
}

TEST_F(AgentLauncherTest, OneCreateChannelAtATimeStartsTheAgentOnce) {
  data::IRZString* pipe = AgentPipe();
  AgentLauncher* launcher = AgentLauncher::Create(AgentPath(), AgentArguments(pipe, 300),
                                                  Recording(pipe), 60, kTestPollInterval);
  std::vector<Text> pids[2];
  std::vector<std::thread> threads;
  for (std::vector<Text>& pid : pids) {
    threads.emplace_back([&launcher, &pid] {
      base::AutoReleaseScope pool;
      pid = fake_agent::Values(ReportThrough(launcher->CreateChannel()), "pid");
    });
  }
  for (std::thread& thread : threads) thread.join();

  EXPECT_EQ(recording_->MostAtOnce(), 1);
  // The second caller finds the agent the first one started.
  const std::string attempts = recording_->Attempts();
  EXPECT_PRED1(SucceededAfterFailures, attempts.substr(0, attempts.size() - 1));
  EXPECT_EQ(attempts.back(), 'S');
  EXPECT_EQ(pids[0], pids[1]);
}

// What a request for "key" → value brings back: the value the test agent
// echoes, or the text of the failure.
std::string Executed(INCService* service, const char* value) {
  base::AutoReleaseScope pool;
  try {
    data::IRZMap* results = service->Execute(Request("call", "key", value))->GetResults();
    return CheckedCast<data::IRZString>(results->Get(RZ_LITERAL("key")))->GetUTF8();
  } catch (const base::IRZException& exception) {
    return exception.Message()->GetUTF8();
  }
}

// The stand-in agent does not speak the protocol: it only tells whether an
// agent runs, and once it does, the launcher's channels reach a test agent.
TEST_F(AgentLauncherTest, AServiceOpensItsConnectionsInsideTheLauncherWhichStartsTheAgentOnce) {
  data::IRZString* standIn = AgentPipe();
  data::IRZString* protocolPipe = data::StringWithUTF8(test_agent::UniquePipeName("pool").c_str());
  // No request is answered before both connections are open, so that each
  // thread needs one of its own.
  test_agent::TestAgent agent(protocolPipe->GetUTF8(),
                              Script().Greet().WaitForSignal().Serve(Echo));
  INCService* service = nullptr;
  AgentLauncher* launcher = nullptr;
  // Changed inside the launcher's monitor only.
  std::size_t attemptsHoldingBoth = 0;
  RZRef<FunctionFactory> gate(new FunctionFactory([&] {
    if (Holds(service) && Holds(launcher)) ++attemptsHoldingBoth;
    // The stand-in answers once it has a free instance again for the next
    // attempt.
    io::IRZTimeoutChannel* probe = PipeFactory::Create(standIn)->CreateChannel();
    ReportThrough(probe);
    probe->Close();
    return PipeFactory::Create(protocolPipe)->CreateChannel();
  }));
  launcher = AgentLauncher::Create(AgentPath(), AgentArguments(standIn, 0), Recording(gate.Get()),
                                   60, kTestPollInterval);
  service = NCService::Create(launcher, 2, 0);

  const char* const values[] = {"first", "second"};
  std::string outcomes[2];
  std::vector<std::thread> threads;
  for (int i = 0; i < 2; ++i) {
    threads.emplace_back([&, i] { outcomes[i] = Executed(service, values[i]); });
  }
  EXPECT_TRUE(agent.AwaitReceived(1, 2));
  agent.Signal();
  for (std::thread& thread : threads) thread.join();

  EXPECT_EQ(outcomes[0], values[0]);
  EXPECT_EQ(outcomes[1], values[1]);
  // The second connection finds the agent that the first one started.
  EXPECT_EQ(recording_->MostAtOnce(), 1);
  const std::string attempts = recording_->Attempts();
  EXPECT_PRED1(SucceededAfterFailures, attempts.substr(0, attempts.size() - 1));
  EXPECT_EQ(attempts.back(), 'S');
  EXPECT_EQ(attemptsHoldingBoth, attempts.size());
  service->Dispose(false);
}

// A service disposed by force while its launcher waits between attempts
// on an agent that never serves: the wait ends at once, the request fails
// with the interruption, and the launcher stays interrupted. The launcher
// would otherwise go on trying for ten minutes.
TEST_F(AgentLauncherTest, ADisposeByForceCutsTheWaitBetweenAttempts) {
  data::IRZString* pipe = String(fake_agent::UniquePipeName("unserved"));
  AgentLauncher* launcher = AgentLauncher::Create(AgentPath(), AgentArguments(AgentPipe(), 0),
                                                  Recording(pipe), 600, kTestPollInterval);
  NCService* service = NCService::Create(launcher, 2, 0);
  std::future<std::string> request =
      std::async(std::launch::async, [service] { return Executed(service, "never"); });
  ASSERT_TRUE(test_agent::WaitUntil("the launcher to poll",
                                    [&] { return recording_->Attempts().size() >= 3; }));

  std::future<void> disposal =
      std::async(std::launch::async, [service] { service->Dispose(true); });
  ASSERT_EQ(disposal.wait_for(test_agent::kPatience), std::future_status::ready);
  ASSERT_EQ(request.wait_for(test_agent::kPatience), std::future_status::ready);
  EXPECT_EQ(request.get(), "Agent launch interrupted");
  const std::size_t attempts = recording_->Attempts().size();
  EXPECT_EQ(io::RaisedMessage<base::RZIllegalState>([&] { launcher->CreateChannel(); }),
            "Agent launch interrupted");
  EXPECT_EQ(recording_->Attempts().size(), attempts);
}

TEST_F(AgentLauncherTest, CreationChecksItsArguments) {
  data::IRZString* path = AgentPath();
  data::IRZList* arguments = AgentArguments(RZ_LITERAL("unused"), 0);
  PipeFactory* factory = PipeFactory::Create(RZ_LITERAL("unused"));
  EXPECT_THROW(AgentLauncher::Create(nullptr, arguments, factory, 1), base::RZNullPtr);
  EXPECT_THROW(AgentLauncher::Create(path, nullptr, factory, 1), base::RZNullPtr);
  EXPECT_THROW(AgentLauncher::Create(path, arguments, nullptr, 1), base::RZNullPtr);

  const struct {
    double timeout;
    double pollInterval;
    const char* message;
  } refused[] = {
      {0.0, 1, "Bad timeout value: 0.000000"},   {-0.0, 1, "Bad timeout value: -0.000000"},
      {-1.5, 1, "Bad timeout value: -1.500000"}, {1, 0.0, "Bad poll interval: 0.000000"},
      {1, -0.5, "Bad poll interval: -0.500000"},
  };
  for (const auto& test : refused) {
    SCOPED_TRACE(test.message);
    EXPECT_EQ(io::RaisedMessage<base::RZIllegalArgument>([&] {
                AgentLauncher::Create(path, arguments, factory, test.timeout, test.pollInterval);
              }),
              test.message);
  }
  EXPECT_NE(AgentLauncher::Create(path, arguments, factory, 1e-9), nullptr);
  EXPECT_EQ(AgentLauncher::Create(path, arguments, factory, 1, 1e-9)->GetPollInterval(), 1e-9);
}

// The library's launchers try the pipe once a second.
TEST_F(AgentLauncherTest, PollsOnceASecondUnlessToldOtherwise) {
  EXPECT_EQ(kLaunchPollInterval, 1.0);
  AgentLauncher* launcher =
      AgentLauncher::Create(AgentPath(), AgentArguments(RZ_LITERAL("unused"), 0),
                            PipeFactory::Create(RZ_LITERAL("unused")), 120);
  EXPECT_EQ(launcher->GetTimeout(), 120.0);
  EXPECT_EQ(launcher->GetPollInterval(), kLaunchPollInterval);
}

}  // namespace
}  // namespace ncomm
}  // namespace rzfoundation
