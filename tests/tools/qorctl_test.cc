// qorctl run as a user runs it: a process of its own that loads the client
// library, against the reference agent that the library starts, on pipes of
// the test's own.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "foundation/base/ref.h"
#include "foundation/data/string_factory.h"
#include "foundation/io/timeout_channel.h"
#include "foundation/ncomm/pipe_factory.h"
#include "hestalclient_version.h"
#include "support/process_end.h"
#include "support/process_runner.h"
#include "support/reference_agent.h"
#include "support/scoped_variable.h"
#include "support/user_pipes.h"
#include "support/wait.h"

namespace {

using test_agent::ChildProcess;

std::string Qorctl() { return test_agent::BesideTestProgram(RZ_QORCTL_NAME); }

ChildProcess::Result RunQorctl(const std::vector<std::string>& arguments,
                               const std::string& input = "") {
  return test_agent::RunProcess(Qorctl(), arguments, input);
}

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// The text of "key":"..." in one JSON object of qorctl's, for values
// without escapes.
std::string JsonText(const std::string& json, const std::string& key) {
  const std::string start = "\"" + key + "\":\"";
  const std::size_t at = json.find(start);
  if (at == std::string::npos) return "";
  const std::size_t from = at + start.size();
  return json.substr(from, json.find('"', from) - from);
}

// A connection of the test's own to the agent's control pipe, which keeps
// the agent running while it is open, however long the next process of the
// test takes to start.
class AgentKeptRunning {
 public:
  AgentKeptRunning()
      : channel_(rzfoundation::RetainRef(
            rzfoundation::ncomm::PipeFactory::Create(
                rzfoundation::data::StringWithUTF8(test_agent::ControlPipeName().c_str()))
                ->CreateChannel())) {}
  ~AgentKeptRunning() { channel_->Close(); }

 private:
  const rzfoundation::RZRef<rzfoundation::io::IRZTimeoutChannel> channel_;
};

// Pipes of the test's own and the reference agent installed; it ends a
// second after its last client, which each test waits for, and its short
// hold ends the poll that an events command leaves behind.
class QorctlTest : public test_agent::ReferenceAgentTest {
 protected:
  explicit QorctlTest(double idleExit = 1)
      : ReferenceAgentTest({idleExit, test_agent::kShortHold}) {}
  void TearDown() override { EXPECT_TRUE(installed_.AwaitAgentEnd()) << "the agent still runs"; }
};

// The agent that qorctl's first process starts must still run when the
// test's own connection reaches it after that process has ended, on however
// slow a machine: it idles three seconds.
class QorctlIdentityTest : public QorctlTest {
 protected:
  QorctlIdentityTest() : QorctlTest(3) {}
};

TEST_F(QorctlTest, HelpForTheProgramAndEveryCommand) {
  const ChildProcess::Result overview = RunQorctl({"--help"});
  EXPECT_EQ(overview.exitCode, 0) << overview.err;
  for (const char* name : {"invoke", "events", "dispatch", "check-updates", "identity", "terminate",
                           "call", "agent", "decode", "--version"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(Contains(overview.out, std::string("\n  ") + name + " ")) << overview.out;
    const ChildProcess::Result help = RunQorctl({name, "--help"});
    EXPECT_EQ(help.exitCode, 0) << help.err;
    EXPECT_EQ(help.out.rfind(std::string("usage: qorctl ") + name, 0), 0u) << help.out;
    EXPECT_EQ(help.err, "");
  }
}

TEST_F(QorctlTest, CommandLinesItCannotUseExitWithTwo) {
  const struct {
    std::vector<std::string> arguments;
    const char* message;
  } cases[] = {
      {{}, "usage: qorctl COMMAND"},
      {{"nosuch"}, "unknown command \"nosuch\""},
      {{"invoke", "echo", "upper"}, "qorctl invoke: needs 3 arguments, got 2"},
      {{"invoke", "--bogus", "echo", "upper", "x"}, "unknown option --bogus"},
      {{"invoke", "--async", "--timeout", "0", "echo", "upper", "x"}, "--timeout needs"},
      {{"events", "svc", "--count", "many"}, "--count needs a whole number"},
      {{"dispatch", "svc", "type"}, "needs 3 arguments"},
      {{"identity"}, "needs one of connect"},
      {{"identity", "frobnicate"}, "unknown request \"frobnicate\""},
      {{"terminate", "now"}, "needs 0 arguments"},
      {{"agent"}, "qorctl agent: status or stop is missing"},
      {{"agent", "restart"}, "the one operand is status or stop"},
      {{"agent", "status", "--timeout=soon"}, "see qorctl agent --help"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    const ChildProcess::Result result = RunQorctl(c.arguments);
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_TRUE(Contains(result.err, c.message)) << result.err;
    EXPECT_EQ(result.out, "");
  }
  // The list of commands comes with an unknown one.
  EXPECT_TRUE(Contains(RunQorctl({"nosuch"}).err, "  check-updates "));
}

TEST_F(QorctlTest, AMissingLibraryIsNamedWithWhatToTry) {
  const std::string path = test_agent::BesideTestProgram("rz-no-such-library.dll");
  const ChildProcess::Result result =
      RunQorctl({"invoke", "--library=" + path, "echo", "upper", "x"});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_TRUE(Contains(result.err, "cannot load the client library " + path)) << result.err;
  EXPECT_TRUE(Contains(result.err, "--library=PATH")) << result.err;
}

// The version the library carries (its ELF note, its version resource),
// and the path of the library loaded beside qorctl; no agent.
TEST_F(QorctlTest, VersionNamesTheLoadedLibraryAndTheVersionItCarries) {
  const std::string versions = std::string("qorctl: ") + HESTALCLIENT_VERSION_STRING +
                               "\nlibrary: " + HESTALCLIENT_VERSION_STRING + "\npath: ";
  ChildProcess::Result result = RunQorctl({"--version"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  ASSERT_EQ(result.out.rfind(versions, 0), 0u) << result.out;
  ASSERT_EQ(result.out.back(), '\n');
  const std::string path =
      result.out.substr(versions.size(), result.out.size() - versions.size() - 1);
  std::error_code error;
  EXPECT_TRUE(std::filesystem::equivalent(
      std::filesystem::u8path(path),
      std::filesystem::u8path(test_agent::BesideTestProgram(QORCTL_LIBRARY_NAME)), error))
      << path << " " << error.message();

  result = RunQorctl({"--version", "--json"});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(JsonText(result.out, "qorctl"), HESTALCLIENT_VERSION_STRING) << result.out;
  EXPECT_EQ(JsonText(result.out, "library"), HESTALCLIENT_VERSION_STRING) << result.out;
  EXPECT_NE(JsonText(result.out, "path"), "") << result.out;
}

TEST_F(QorctlTest, InvokeStartsTheAgentAndPrintsTheResponse) {
  ChildProcess::Result result = RunQorctl({"invoke", "echo", "upper", "hello, agent"});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.out, "HELLO, AGENT\n");

  result = RunQorctl({"invoke", "--json", "echo", "reverse", "stressed"});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.out,
            "{\"service\":\"echo\",\"function\":\"reverse\",\"response\":\"desserts\"}\n");

  result = RunQorctl({"invoke", "--async", "echo", "echo", "ping"});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.out, "token: 1\nservice: echo\nresponse: ping\n");

  result = RunQorctl({"invoke", "--async", "--json", "echo", "upper", "ping"});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.out, "{\"token\":\"1\",\"service\":\"echo\",\"response\":\"PING\"}\n");
}

// The number on the line "name: N" of qorctl's output; -1 without one.
long NumberLine(const std::string& out, const std::string& name) {
  const std::size_t at = out.find(name + ": ");
  return at == std::string::npos ? -1 : std::stol(out.substr(at + name.size() + 2));
}

// "qorctl agent status" tells about the agent the library started; "qorctl
// agent stop" returns once that agent has let go of its pipes, and the
// library's next call starts a new one. Both as the help's examples give
// them.
TEST_F(QorctlTest, AgentStatusAndStopThenTheNextCallStartsANewAgent) {
  ChildProcess::Result result = RunQorctl({"invoke", "echo", "echo", "first"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  const std::optional<std::uint32_t> first = test_agent::ReadPidFile(installed_.PidFile());
  ASSERT_TRUE(first.has_value());
  {
    const AgentKeptRunning kept;
    result = RunQorctl({"agent", "status"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(NumberLine(result.out, "pid"), static_cast<long>(*first)) << result.out;
    EXPECT_TRUE(
        Contains(result.out, std::string("\nversion: ") + HESTALCLIENT_VERSION_STRING + "\n"))
        << result.out;
    EXPECT_GE(NumberLine(result.out, "uptime"), 0) << result.out;
    EXPECT_GE(NumberLine(result.out, "sessions"), 0) << result.out;
    // This one, and the test's own once the agent has taken it.
    EXPECT_GE(NumberLine(result.out, "connections"), 1) << result.out;
    EXPECT_TRUE(Contains(result.out, "\nfolder: ")) << result.out;

    result = RunQorctl({"agent", "stop", "--json"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "{\"pid\":" + std::to_string(*first) + ",\"ended\":\"yes\"}\n");
  }
  EXPECT_TRUE(test_agent::AwaitProcessEnd(*first, test_agent::kPatience));
  result = RunQorctl({"agent", "status"});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_TRUE(Contains(result.err, "qorctl agent: no agent answers on ")) << result.err;

  result = RunQorctl({"invoke", "echo", "echo", "second"});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.out, "second\n");
  const std::optional<std::uint32_t> second = test_agent::ReadPidFile(installed_.PidFile());
  ASSERT_TRUE(second.has_value());
  EXPECT_NE(*second, *first);
}

TEST_F(QorctlTest, AFailedInvokeExitsWithOneAndPointsAtTheLibrarysError) {
  const ChildProcess::Result result = RunQorctl({"invoke", "echo2", "upper", "x"});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_TRUE(Contains(result.err, "ERROR")) << result.err;
  EXPECT_TRUE(Contains(result.err, "Unknown service \"echo2\"")) << result.err;
  EXPECT_TRUE(Contains(result.err, "the library returned NULL: Invoke failed; see the ERROR line"))
      << result.err;
}

TEST_F(QorctlTest, AnAgentThatCannotBeStartedIsReported) {
  const std::filesystem::path empty = std::filesystem::temp_directory_path() / "rz-qorctl-no-agent";
  std::filesystem::create_directories(empty);
  const test_agent::ScopedVariable nothingInstalled("CommonProgramFiles(x86)",
                                                    empty.u8string().c_str());
  const ChildProcess::Result result = RunQorctl({"invoke", "echo", "upper", "x"});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_TRUE(Contains(result.err, "ShellExecuteEx")) << result.err;
  EXPECT_TRUE(Contains(result.err, "the library returned NULL")) << result.err;
}

TEST_F(QorctlTest, ADispatchedEventReachesTheEventsOfAnotherProcess) {
  ChildProcess events(Qorctl(),
                      {"events", "round-trip", "--count", "1", "--timeout", "60", "--json"});
  // The agent queues an event only for sessions that have polled.
  bool queued = false;
  EXPECT_TRUE(test_agent::WaitUntil("the event queued for the events command", [&] {
    const ChildProcess::Result dispatched = RunQorctl(
        {"dispatch", "round-trip", "greeting", "app", "--extension", "ext", "--data", "payload"});
    EXPECT_EQ(dispatched.exitCode, 0) << dispatched.err;
    queued = Contains(dispatched.out, "message: Queued for 1 sessions\n");
    return queued || dispatched.exitCode != 0;
  }));
  EXPECT_TRUE(queued);
  const ChildProcess::Result received = events.Wait();
  EXPECT_EQ(received.exitCode, 0) << received.err;
  EXPECT_EQ(received.out.rfind("{\"type\":\"greeting\",\"appid\":\"app\",\"extensionid\":\"ext\","
                               "\"data\":\"payload\",\"status\":0,",
                               0),
            0u)
      << received.out;
  EXPECT_EQ(received.out.find('\n'), received.out.size() - 1) << received.out;
}

TEST_F(QorctlTest, CheckUpdatesPrintsTheNewEtag) {
  const ChildProcess::Result result =
      RunQorctl({"check-updates", "svc", "https://updates.invalid/feed", "old"});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.out.rfind("etag: yav-", 0), 0u) << result.out;
  EXPECT_TRUE(Contains(result.out, "\nstatus: 0\n")) << result.out;
}

TEST_F(QorctlIdentityTest, RoundTripNeverShowsTheSecrets) {
  const std::string secret = "client-secret-7f3a";
  const std::string password = "proxy-password-9c1e";
  ChildProcess::Result connected = RunQorctl({"identity", "connect", "svc", "--json"});
  ASSERT_EQ(connected.exitCode, 0) << connected.err;
  // The reference lives in the agent that gave it.
  AgentKeptRunning kept;
  const std::string reference = JsonText(connected.out, "message");
  ASSERT_FALSE(reference.empty()) << connected.out;

  const std::vector<std::string> token = {"identity",  "token",     "svc",          reference,
                                          "my-client", "user-guid", "service-guid", "scope"};
  ChildProcess::Result hidden = RunQorctl(token, secret + "\n");
  EXPECT_EQ(hidden.exitCode, 0) << hidden.err;
  EXPECT_TRUE(Contains(hidden.out, "message: <received, ")) << hidden.out;
  std::vector<std::string> shown = token;
  shown.push_back("--show-token");
  ChildProcess::Result visible;
  {
    const test_agent::ScopedVariable fromVariable("QORCTL_CLIENT_SECRET", secret.c_str());
    visible = RunQorctl(shown);
  }
  EXPECT_EQ(visible.exitCode, 0) << visible.err;
  EXPECT_TRUE(Contains(visible.out, "message: at-")) << visible.out;
  ChildProcess::Result noSecret = RunQorctl(token);
  EXPECT_EQ(noSecret.exitCode, 2);
  EXPECT_TRUE(Contains(noSecret.err, "no secret: set QORCTL_CLIENT_SECRET")) << noSecret.err;

  const ChildProcess::Result accounts =
      RunQorctl({"identity", "accounts", "svc", reference, "my-client"});
  EXPECT_EQ(accounts.exitCode, 0) << accounts.err;
  EXPECT_TRUE(Contains(accounts.out, "message: user-guid,service-guid")) << accounts.out;
  const ChildProcess::Result proxy =
      RunQorctl({"identity", "proxy", "svc", "proxy-user"}, password);
  EXPECT_EQ(proxy.exitCode, 0) << proxy.err;
  EXPECT_TRUE(Contains(proxy.out, "message: Proxy credentials")) << proxy.out;
  const ChildProcess::Result disconnected = RunQorctl({"identity", "disconnect", "svc", reference});
  EXPECT_EQ(disconnected.exitCode, 0) << disconnected.err;
  EXPECT_TRUE(Contains(disconnected.out, "message: Disconnected")) << disconnected.out;
  const ChildProcess::Result unknown = RunQorctl({"identity", "disconnect", "svc", reference});
  EXPECT_EQ(unknown.exitCode, 1);
  EXPECT_TRUE(Contains(unknown.err, "the agent answered VUQDisconnect with status")) << unknown.err;

  const ChildProcess::Result* const results[] = {&connected, &hidden, &visible, &noSecret, &proxy};
  for (const ChildProcess::Result* result : results) {
    for (const std::string& text : {result->out, result->err}) {
      EXPECT_FALSE(Contains(text, secret)) << text;
      EXPECT_FALSE(Contains(text, password)) << text;
    }
  }
}

TEST_F(QorctlTest, TerminateCallsBothHalves) {
  const ChildProcess::Result result = RunQorctl({"terminate"});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.out, "Terminate: done\nTerminate2: done\n");
  EXPECT_EQ(RunQorctl({"terminate", "--json"}).out,
            "{\"Terminate\":\"done\",\"Terminate2\":\"done\"}\n");
}

}  // namespace
