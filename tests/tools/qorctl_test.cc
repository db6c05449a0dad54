// qorctl run as a user runs it: a process of its own that loads the client
// library, against the reference agent that the library starts, on pipes of
// the test's own.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "foundation/base/ref.h"
#include "foundation/data/string_factory.h"
#include "foundation/io/timeout_channel.h"
#include "foundation/ncomm/pipe_factory.h"
#include "hestalclient_version.h"
#include "support/broken_installation.h"
#include "support/fake_agent_client.h"
#include "support/process_end.h"
#include "support/process_runner.h"
#include "support/reference_agent.h"
#include "support/scoped_variable.h"
#include "support/scratch_folder.h"
#include "support/user_pipes.h"
#include "support/wait.h"
#include "tools/captured_stream.h"
#include "tools/qorctl/failure_report.h"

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
class QorctlKeptAgentTest : public QorctlTest {
 protected:
  QorctlKeptAgentTest() : QorctlTest(3) {}
};

// The lines of text.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::string::size_type start = 0;
  for (std::string::size_type end; (end = text.find('\n', start)) != std::string::npos;
       start = end + 1) {
    lines.push_back(text.substr(start, end - start));
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

// The names in the list of commands of "qorctl --help".
std::vector<std::string> CommandNames(const std::string& overview) {
  std::vector<std::string> names;
  bool inList = false;
  for (const std::string& line : Lines(overview)) {
    if (line == "commands:") {
      inList = true;
    } else if (inList && line.rfind("  ", 0) == 0) {
      names.push_back(line.substr(2, line.find(' ', 2) - 2));
    } else if (inList) {
      break;
    }
  }
  return names;
}

// The command lines of a help text's examples (command.h), split as a
// shell splits them, double quotes and all.
std::vector<std::vector<std::string>> Examples(const std::string& help) {
  std::vector<std::string> texts;
  bool inExamples = false;
  for (std::string line : Lines(help)) {
    if (line.rfind("example: ", 0) == 0) {
      inExamples = true;
      line.erase(0, 9);
    }
    if (!inExamples) continue;
    line.erase(0, line.find_first_not_of(' '));
    if (line.rfind("qorctl ", 0) == 0) {
      texts.push_back(line);
    } else if (!line.empty() && !texts.empty()) {
      texts.back() += " " + line;
    }
  }
  std::vector<std::vector<std::string>> examples;
  for (const std::string& text : texts) {
    std::vector<std::string> words;
    bool inWord = false;
    bool quoted = false;
    for (char c : text) {
      if (c == '"') {
        quoted = !quoted;
        if (!inWord) words.emplace_back();
        inWord = true;
      } else if (c == ' ' && !quoted) {
        inWord = false;
      } else {
        if (!inWord) words.emplace_back();
        inWord = true;
        words.back() += c;
      }
    }
    words.erase(words.begin());  // "qorctl"
    examples.push_back(words);
  }
  return examples;
}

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

// Each example of each help text, as written, against the reference agent
// of the test; "call" reaches only an agent that runs, so the test keeps
// one running from the start.
TEST_F(QorctlKeptAgentTest, EveryExampleOfTheHelpTextsWorks) {
  const ChildProcess::Result started = RunQorctl({"invoke", "echo", "echo", "start"});
  ASSERT_EQ(started.exitCode, 0) << started.err;
  AgentKeptRunning kept;
  const ChildProcess::Result overview = RunQorctl({"--help"});
  const std::vector<std::string> names = CommandNames(overview.out);
  EXPECT_GE(names.size(), 9u) << overview.out;
  std::vector<std::pair<std::string, std::string>> helps = {{"", overview.out}};
  for (const std::string& name : names) helps.emplace_back(name, RunQorctl({name, "--help"}).out);
  std::vector<std::string> withExamples;
  for (const auto& [name, help] : helps) {
    for (const std::vector<std::string>& example : Examples(help)) {
      std::string shown = "qorctl";
      for (const std::string& word : example) shown += " " + word;
      SCOPED_TRACE(shown);
      // A command's help shows that command.
      if (!name.empty()) {
        EXPECT_EQ(example.front(), name);
      }
      const ChildProcess::Result result = RunQorctl(example);
      EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
      withExamples.push_back(name);
    }
  }
  // Those that the test has always found.
  for (const char* name : {"invoke", "events", "dispatch", "check-updates", "identity", "call"}) {
    EXPECT_NE(std::find(withExamples.begin(), withExamples.end(), name), withExamples.end())
        << name;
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
      {{"dispatch", "svc", "type"}, "qorctl dispatch: needs 3 arguments, got 2"},
      {{"events"}, "qorctl events: needs 1 argument, got 0"},
      {{"identity"}, "needs one of connect"},
      {{"identity", "frobnicate"}, "unknown request \"frobnicate\""},
      {{"terminate", "now"}, "qorctl terminate: takes no arguments, got 1"},
      {{"agent"}, "qorctl agent: status or stop is missing"},
      {{"agent", "restart"}, "the one operand is status or stop"},
      {{"agent", "status", "--timeout=soon"}, "Try \"qorctl agent --help\""},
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

// What the system's loader said, for a file that is missing and for one
// that is no library.
TEST_F(QorctlTest, ALibraryThatDoesNotLoadIsNamedWithTheLoadersReason) {
  const test_agent::ScratchFolder folder("rz qorctl library");
  const std::string notALibrary = (folder.Path() / "not-a-library.dll").u8string();
  std::ofstream(std::filesystem::u8path(notALibrary), std::ios::binary) << "no library\n";
  const struct {
    std::string path;
    const char* reason;
  } cases[] = {
      {test_agent::BesideTestProgram("rz-no-such-library.dll"),
#ifdef _WIN32
       "(system error 126)"},
      {notALibrary, "(system error 193)"},
#else
       "rz-no-such-library.dll: cannot open shared object file: No such file or directory"},
      {notALibrary, "not-a-library.dll: file too short"},
#endif
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const ChildProcess::Result result =
        RunQorctl({"invoke", "--library=" + c.path, "echo", "upper", "x"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_TRUE(
        Contains(result.err, "cannot load the client library " + c.path + " (the loader says: "))
        << result.err;
    EXPECT_TRUE(Contains(result.err, c.reason)) << result.err;
    // The path stands in the system's text where it has a place for one.
    EXPECT_FALSE(Contains(result.err, "%1")) << result.err;
    EXPECT_TRUE(Contains(result.err, "--library=PATH")) << result.err;
  }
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

// With --json a failure ends standard output with one JSON object: the
// message that standard error shows (which stays as it was), the last
// ERROR line that the library logged before it, as logged, and the exit
// code.
TEST_F(QorctlTest, WithJsonAFailureEndsTheOutputWithAnObjectThatSaysWhatFailed) {
  const test_agent::ScratchFolder folder("rz qorctl json");
  const std::string missing = (folder.Path() / "missing").u8string();
  const struct {
    std::vector<std::string> arguments;
    const char* command;  // null for qorctl's own failures
    int exitCode;
    const char* failure;
    // Part of the library's ERROR line; null when it logs none.
    const char* libraryError;
  } cases[] = {
      {{"invoke", "--json", "echo2", "upper", "x"},
       "invoke",
       1,
       "the library returned NULL: Invoke failed; see the ERROR line above for why.",
       ": ERROR rzfoundation::ncomm::NCException: Unknown service \"echo2\""},
      {{"invoke", "--json", "echo", "fail", "on purpose"},
       "invoke",
       1,
       "the library returned NULL: Invoke failed",
       ": ERROR rzfoundation::ncomm::NCException: on purpose"},
      {{"invoke", "--json", "--library=" + missing, "echo", "upper", "x"},
       "invoke",
       1,
       "cannot load the client library ",
       nullptr},
      {{"identity", "accounts", "svc", "no-such-reference", "client", "--json"},
       "identity accounts",
       1,
       "the agent answered VUQFetchAccounts with status 1",
       nullptr},
      {{"events", "svc", "--json", "--count", "1", "--timeout", "0.1"},
       "events",
       1,
       "0 of 1 events arrived within the time-out",
       nullptr},
      {{"invoke", "--json", "echo", "upper"}, "invoke", 2, "needs 3 arguments, got 2", nullptr},
      {{"identity", "--json"}, "identity", 2, "needs one of connect", nullptr},
      {{"--json", "nosuch"}, nullptr, 2, "unknown command \"nosuch\"", nullptr},
      {{"call", "--json", "--pipe-name=\\\\.\\pipe\\rz-qorctl-nobody", "qor.ping"},
       "call",
       1,
       "no agent answers on \\\\.\\pipe\\rz-qorctl-nobody",
       nullptr},
      {{"decode", "--json", missing}, "decode", 1, "cannot read ", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments.front() + " " + c.failure);
    const ChildProcess::Result result = RunQorctl(c.arguments);
    EXPECT_EQ(result.exitCode, c.exitCode) << result.err;
    // The message and the ERROR line as standard error has them.
    const std::string prefix =
        c.command != nullptr ? std::string("qorctl ") + c.command + ": " : std::string("qorctl: ");
    std::string message;
    std::string libraryError;
    for (const std::string& line : Lines(result.err)) {
      if (line.rfind(prefix, 0) == 0) {
        message = line.substr(prefix.size());
        break;
      }
      if (Contains(line, " : ERROR ")) libraryError = line;
    }
    EXPECT_EQ(message.rfind(c.failure, 0), 0u) << result.err;
    if (c.libraryError != nullptr) {
      EXPECT_TRUE(Contains(libraryError, c.libraryError)) << result.err;
    }
    qorctl::CapturedStream expected;
    qorctl::WriteFailureObject(expected.File(), c.command, message,
                               libraryError.empty() ? nullptr : libraryError.c_str(), c.exitCode);
    const std::vector<std::string> out = Lines(result.out);
    ASSERT_FALSE(out.empty()) << result.err;
    EXPECT_EQ(out.back() + "\n", expected.Text());
  }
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

  // The calls that report in a record: it comes first, then the failure,
  // whose object quotes the library's line.
  const std::vector<std::string> commands[] = {
      {"check-updates", "svc", "https://updates.invalid/feed", "old", "--json"},
      {"dispatch", "svc", "type", "app", "--json"},
  };
  for (const std::vector<std::string>& arguments : commands) {
    SCOPED_TRACE(arguments.front());
    const ChildProcess::Result failed = RunQorctl(arguments);
    EXPECT_EQ(failed.exitCode, 1);
    const std::vector<std::string> out = Lines(failed.out);
    ASSERT_EQ(out.size(), 2u) << failed.out;
    EXPECT_EQ(out.back().rfind("{\"command\":\"" + arguments.front() + "\",\"failure\":", 0), 0u)
        << out.back();
    EXPECT_TRUE(Contains(out.back(), "\"libraryError\":\"")) << out.back();
    EXPECT_TRUE(Contains(out.back(), "ShellExecuteEx")) << out.back();
    EXPECT_TRUE(Contains(out.back(), ",\"exitCode\":1}")) << out.back();
  }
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

TEST_F(QorctlKeptAgentTest, RoundTripNeverShowsTheSecrets) {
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

// The secrets' variables leave qorctl's environment before anything else
// happens, whichever the command: the agent that the library starts for it
// inherits that environment. Here the stand-in agent starts in the
// reference agent's place and reports the environment it was started with;
// it answers no call, so the command fails.
TEST(QorctlSecretsTest, NeverReachTheEnvironmentOfAnAgentItStarts) {
  const test_agent::PipeFolder pipes;
  const test_agent::BrokenInstallation installation;
  std::filesystem::copy_file(
      std::filesystem::u8path(test_agent::BesideTestProgram(RZ_FAKE_AGENT_NAME)),
      installation.AgentPath());
  const std::string pipe = test_agent::ControlPipeName();
  const test_agent::ScopedVariable launchParameter("zirvo-qor.launchparam", pipe.c_str());
  const test_agent::ScopedVariable secret("QORCTL_CLIENT_SECRET", "client-secret-7f3a");
  const test_agent::ScopedVariable password("QORCTL_PROXY_PASSWORD", "proxy-password-9c1e");

  const ChildProcess::Result result = RunQorctl(
      {"identity", "token", "svc", "ref", "my-client", "user-guid", "service-guid", "scope"});
  EXPECT_EQ(result.exitCode, 1) << result.err;
  const std::unique_ptr<fake_agent::Client> agent = fake_agent::Connect(fake_agent::Widen(pipe));
  ASSERT_NE(agent, nullptr);
  const std::vector<fake_agent::Text> environment = fake_agent::Values(agent->Report(), "env");
  const auto defines = [&](const std::string& name) {
    const fake_agent::Text prefix = fake_agent::Widen(name + "=");
    for (const fake_agent::Text& variable : environment) {
      if (variable.compare(0, prefix.size(), prefix) == 0) return true;
    }
    return false;
  };
  // The agent has the environment qorctl had.
  EXPECT_TRUE(defines("zirvo-qor.launchparam"));
  EXPECT_FALSE(defines("QORCTL_CLIENT_SECRET"));
  EXPECT_FALSE(defines("QORCTL_PROXY_PASSWORD"));
  EXPECT_TRUE(agent->Quit());
}

TEST_F(QorctlTest, TerminateCallsBothHalves) {
  const ChildProcess::Result result = RunQorctl({"terminate"});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.out, "Terminate: done\nTerminate2: done\n");
  EXPECT_EQ(RunQorctl({"terminate", "--json"}).out,
            "{\"Terminate\":\"done\",\"Terminate2\":\"done\"}\n");
}

}  // namespace
