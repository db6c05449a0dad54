// YAVHestal.exe itself, started through the shell from its installation
// folder as the client library starts it, and run as a program for its
// command line and exit codes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <typeinfo>
#include <vector>

#include "agent_client.h"
#include "agent_fixture.h"
#include "foundation/base/exception.h"
#include "foundation/ncomm/agent_launcher.h"
#include "foundation/ncomm/pipe_factory.h"
#include "foundation/ncomm/service.h"
#include "foundation/system/environment.h"
#include "foundation/system/paths.h"
#include "foundation/system/sys_error.h"
#include "foundation/system/win32_calls.h"
#include "hestalclient_version.h"
#include "platform/win32.h"
#include "support/marker_forms.h"
#include "support/pipe_folder.h"
#include "support/process_end.h"
#include "support/process_runner.h"
#include "support/reference_agent.h"
#include "support/scratch_folder.h"
#include "support/stream_words.h"
#include "support/wait.h"

#ifndef _WIN32
#include <signal.h>
#include <sys/resource.h>
#endif

namespace kwex {
namespace hestal {
namespace agent {
namespace {

namespace fs = std::filesystem;
using rzfoundation::system::IRZEnvironment;

std::string ReadFile(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// Whether nothing serves the pipe; a busy one is served.
bool PipeIsGone(const data::IRZString* name) {
  rzfoundation::base::AutoReleaseScope pool;
  try {
    ncomm::PipeFactory::Create(name)->CreateChannel()->Close();
    return false;
  } catch (const io::RZFileNotFound&) {
    return true;
  } catch (const rzfoundation::base::IRZException&) {
    return false;
  }
}

// The files of one agent that a test starts.
struct AgentFiles {
  fs::path log;
  fs::path pidFile;
};

class ExecutableTest : public ::testing::Test {
 protected:
  ExecutableTest()
      : controlPipe_(CreateUniquePipeName("control")), mainPipe_(CreateUniquePipeName("main")) {}

  // The installed agent; autoreleased.
  static data::IRZString* AgentPath() {
    return rzfoundation::system::PathCombine(Text(test_agent::AgentRoot().c_str()),
                                             Text("Zirvo\\YAVHestal4\\YAVHestal.exe"));
  }

  // The same as a path of this system, for running it as a child.
  static std::string AgentProgram() {
    return (fs::u8path(test_agent::AgentRoot()) / "Zirvo" / "YAVHestal4" / "YAVHestal.exe")
        .u8string();
  }

  // A log and a pid file for the next agent, in the test's folder.
  AgentFiles NextFiles() {
    const std::string name = "agent " + std::to_string(++agents_);
    return {files_.Path() / (name + ".log"), files_.Path() / (name + ".pid")};
  }

  // The agent's arguments, autoreleased: the test's pipes, files's log and
  // pid file, and an end a second after the last client, so that no agent
  // outlives a failed test for long; then extra.
  data::IRZList* Arguments(const AgentFiles& files, const std::vector<std::string>& extra) const {
    std::vector<IRZType*> items = {data::StringWithFormat("--control-pipe=%@", controlPipe_.Get()),
                                   data::StringWithFormat("--main-pipe=%@", mainPipe_.Get()),
                                   Text(("--log-file=" + files.log.u8string()).c_str()),
                                   Text(("--pid-file=" + files.pidFile.u8string()).c_str()),
                                   Text("--idle-exit=1")};
    for (const std::string& argument : extra) items.push_back(Text(argument.c_str()));
    return data::ListWithItems(static_cast<std::int32_t>(items.size()), items.data());
  }

  // Starts the agent through the shell with Arguments(files, extra), as the
  // library starts it, not as a child of the test; its files.
  AgentFiles Launch(const std::vector<std::string>& extra) {
    const AgentFiles files = NextFiles();
    data::IRZString* parameters =
        rzfoundation::system::JoinQuotedArguments(Arguments(files, extra));
    SHELLEXECUTEINFOW info = {};
    info.cbSize = sizeof info;
    info.fMask = SEE_MASK_FLAG_NO_UI | SEE_MASK_UNICODE | SEE_MASK_NO_CONSOLE;
    info.lpVerb = Text("open")->GetUTF16();
    info.lpFile = AgentPath()->GetUTF16();
    info.lpParameters = parameters->GetUTF16();
    info.nShow = SW_SHOWNORMAL;
    rzfoundation::win32::ShellExecuteExW(&info);
    return files;
  }

  // The id in the agent's pid file, once it is there: both pipes listen.
  static std::uint32_t AwaitPid(const AgentFiles& agent) {
    std::optional<std::uint32_t> pid;
    EXPECT_TRUE(test_agent::WaitUntil("the pid file", [&] {
      pid = test_agent::ReadPidFile(agent.pidFile);
      return pid.has_value();
    })) << ReadFile(agent.log);
    return pid.value_or(0);
  }

  // The log of the agent with that id once its process has ended.
  static std::string AwaitEnd(const AgentFiles& agent, std::uint32_t pid) {
    EXPECT_TRUE(test_agent::AwaitProcessEnd(pid, test_agent::kPatience))
        << "the agent did not end: " << ReadFile(agent.log);
    return ReadFile(agent.log);
  }

  // The log of an agent that never listened, once its last line, which says
  // how it ended, is there.
  static std::string AwaitLastLine(const AgentFiles& agent) {
    EXPECT_TRUE(test_agent::WaitUntil("the agent's last line", [&] {
      return Contains(ReadFile(agent.log), " ends: ");
    })) << ReadFile(agent.log);
    return ReadFile(agent.log);
  }

  rzfoundation::base::AutoReleaseScope pool_;
  test_agent::PipeFolder folder_;
  const RZRef<data::IRZString> controlPipe_;
  const RZRef<data::IRZString> mainPipe_;

 private:
  const test_agent::ScratchFolder files_{"yav agent test"};
  int agents_ = 0;
};

TEST_F(ExecutableTest, ServesBothPipesOnlyOnceAndEndsWhenIdleWithoutLoggingSecrets) {
  const std::string secret =
      "client-secret-" + std::to_string(IRZEnvironment::Shared()->GetProcessId());
  const std::string password =
      "proxy-password-" + std::to_string(IRZEnvironment::Shared()->GetProcessId());
  const AgentFiles agent = Launch({"--verbose", "-launchedbykwex"});
  const std::uint32_t pid = AwaitPid(agent);
  AgentClient control(controlPipe_.Get());
  AgentClient main(mainPipe_.Get());

  // A second agent of the same pipes leaves them to the first.
  const std::string second = AwaitLastLine(Launch({}));
  EXPECT_TRUE(Contains(second, " ends: served by another agent")) << second;

  data::IRZMap* echoed = main.Call("qor.invoke", MapOf({{"qor.serviceId", Text("echo")},
                                                        {"qor.function", Text("upper")},
                                                        {"qor.request", Text("loud")}}));
  EXPECT_EQ(StringOf(echoed, "response"), "LOUD");
  const std::string reference = StringOf(
      control.Call("kwex.vuqconnect",
                   MapOf({{"sessionid", Text("4242.1")}, {"productcycleinfo", Number(0)}})),
      "message");
  data::IRZMap* token =
      control.Call("kwex.vuqfetchaccesstoken", MapOf({{"vuqref", Text(reference.c_str())},
                                                      {"clientid", Text("client")},
                                                      {"clientsecret", Text(secret.c_str())},
                                                      {"useraccountguid", Text("user")},
                                                      {"serviceaccountguid", Text("service")},
                                                      {"vuqscope", Text("scope")}}));
  EXPECT_EQ(StatusOf(token), 0);
  const std::string tokenText = StringOf(token, "message");
  EXPECT_EQ(StatusOf(control.Call("kwex.vuqsetproxycredentials",
                                  MapOf({{"proxyusername", Text("proxy-user")},
                                         {"proxypassword", Text(password.c_str())}}))),
            0);
  control.Close();
  main.Close();

  const std::string text = AwaitEnd(agent, pid);
  EXPECT_TRUE(Contains(text, " ends: idle")) << text;
  EXPECT_TRUE(PipeIsGone(controlPipe_.Get()));
  EXPECT_TRUE(PipeIsGone(mainPipe_.Get()));
  // What happened is there, the secrets are not.
  for (const char* line :
       {"Connection 1 on", "Connection 2 on", "Call \"kwex.vuqfetchaccesstoken\"",
        "Access token issued on vuq-1", "Proxy credentials set for proxy-user"}) {
    EXPECT_TRUE(Contains(text, line)) << line << " in\n" << text;
  }
  for (const std::string& hidden : {secret, password, tokenText}) {
    EXPECT_EQ(test_agent::MarkerFormIn(text, hidden), "") << hidden << " in\n" << text;
  }
}

// What a client sends is quoted in the verbose log on one line, escaped and
// bounded, so a line break in it forges no line of its own.
TEST_F(ExecutableTest, AClientsTextForgesNoLineInTheVerboseLog) {
  const AgentFiles agent = Launch({"--verbose", "-launchedbykwex"});
  const std::uint32_t pid = AwaitPid(agent);
  {
    AgentClient main(mainPipe_.Get());
    const RemoteError unknown =
        main.CallFailing("no.such\r\n2026-12-22 21:37:36 : INFO  forged", MapOf({}));
    EXPECT_EQ(unknown.reason, "kUnknownCall");
    const std::string reference =
        StringOf(main.Call("kwex.vuqconnect", MapOf({{"sessionid", Text("4242\n2026-12-22 forged")},
                                                     {"productcycleinfo", Number(0)}})),
                 "message");
    EXPECT_FALSE(reference.empty());
  }
  const std::string text = AwaitEnd(agent, pid);
  for (const char* line : {"Unknown call \"no.such\\r\\n2026-12-22 21:37:36 : INFO  forged\"",
                           "for session 4242\\n2026-12-22 forged"}) {
    EXPECT_TRUE(Contains(text, line)) << line << " in\n" << text;
  }
  EXPECT_FALSE(Contains(text, "\n2026-12-22")) << text;
  EXPECT_FALSE(Contains(text, "\r2026-12-22")) << text;
}

// The pid file is there once both pipes listen, names the agent that serves
// them, is left alone by a second agent that finds them served, and goes
// when the agent ends.
TEST_F(ExecutableTest, ThePidFileTellsTheServingAgentUntilItEnds) {
  const AgentFiles agent = Launch({});
  const std::uint32_t pid = AwaitPid(agent);
  EXPECT_TRUE(test_agent::ProcessRuns(pid));
  {
    // At once, without trying again.
    AgentClient control(controlPipe_.Get());
    AgentClient main(mainPipe_.Get());
    for (AgentClient* client : {&control, &main}) {
      auto* told = dynamic_cast<data::IRZNumber*>(client->Handshake()->Get(Text("pid")));
      ASSERT_NE(told, nullptr);
      EXPECT_EQ(static_cast<std::uint32_t>(told->IntValue()), pid);
    }
    EXPECT_TRUE(Contains(ReadFile(agent.log), "YAVHestal " + std::to_string(pid) + " started"));

    const std::string second = AwaitLastLine(Launch({"--pid-file=" + agent.pidFile.u8string()}));
    EXPECT_TRUE(Contains(second, " ends: served by another agent")) << second;
    EXPECT_EQ(ReadFile(agent.pidFile), std::to_string(pid) + "\n");
  }
  const std::string text = AwaitEnd(agent, pid);
  EXPECT_TRUE(Contains(text, " ends: idle")) << text;
  EXPECT_FALSE(fs::exists(agent.pidFile));
}

// As the client library reaches the agent: the launcher finds no agent,
// starts it and waits for its pipe; a later connection finds it running.
// Until its first client the agent waits longer than its idle time, so it
// is still there when the launcher looks.
TEST_F(ExecutableTest, TheLauncherStartsTheAgentOnceForTheService) {
  const AgentFiles agent = NextFiles();
  ncomm::AgentLauncher* launcher =
      ncomm::AgentLauncher::Create(AgentPath(), Arguments(agent, {"--verbose"}),
                                   ncomm::PipeFactory::Create(mainPipe_.Get()), 10.0);
  ncomm::NCService* service = ncomm::NCService::Create(launcher, 1, 0);
  ncomm::NCRequest* request = ncomm::NCRequest::Create(Text("qor.invoke"));
  request->GetParams()->Put(Text("qor.serviceId"), Text("echo"));
  request->GetParams()->Put(Text("qor.function"), Text("upper"));
  request->GetParams()->Put(Text("qor.request"), Text("loud"));
  EXPECT_EQ(StringOf(service->Execute(request)->GetResults(), "response"), "LOUD");
  // Read while the service's connection keeps the agent: once the last
  // client has gone, the agent may end and take its pid file with it.
  const std::uint32_t pid = AwaitPid(agent);

  // With the agent running, connecting starts nothing: the agent that
  // answered listens again already.
  launcher->CreateChannel()->Close();
  service->Dispose(false);

  const std::string text = AwaitEnd(agent, pid);
  EXPECT_TRUE(Contains(text, " ends: idle")) << text;
  EXPECT_TRUE(Contains(text, "Connection 2: the client left at once")) << text;
  EXPECT_EQ(text.find(" started"), text.rfind(" started")) << text;
}

// Run as a program: --help and a bad command line end it at once, with what
// it printed and its exit code; a pid file it cannot write ends it after its
// pipes listened.
TEST_F(ExecutableTest, HelpAndBadCommandLinesEndItWithTheirExitCodes) {
  const AgentFiles unwritable = {
      NextFiles().log, fs::u8path(test_agent::AgentRoot()) / "no such folder" / "agent.pid"};
  std::vector<std::string> cannotWritePid;
  const data::IRZList* arguments = Arguments(unwritable, {});
  for (std::int32_t i = 0; i < arguments->GetCount(); ++i) {
    cannotWritePid.push_back(Utf8(arguments->ItemAt(i)));
  }
  const struct {
    const char* name;
    std::vector<std::string> arguments;
    int exitCode;
    std::vector<std::string> out;
    std::vector<std::string> err;
  } cases[] = {
      {"help",
       {"--help"},
       0,
       {"usage: YAVHestal.exe", "  --hold=SECONDS, --hold-time=SECONDS\n", "default: 25;",
        "in a config file: hold=SECONDS\n", "  --pid-file=PATH\n", "  --config=FILE\n",
        "in a config file: verbose\n", "  --max-message-bytes=BYTES\n",
        "default: 67108864; in a config file: max-message-bytes=BYTES\n",
        "  --max-message-items=COUNT\n", "default: 262144;",
        // The calls and the services from the dispatcher's own table.
        "\nCalls, on either pipe:\n  kwex.checkforupdates\n", "  qor.invoke\n",
        "      service \"echo\" (qor.serviceId), its functions (qor.function):\n",
        "        echo      the request unchanged\n", "        upper     ", "        reverse   ",
        "        progress  ", "        fail      ", "        crash     ",
        "  yav.shutdown  (the agent's own user only)\n  yav.status\n"},
       {}},
      {"bad value", {"--hold=-1"}, 2, {}, {"Bad value for --hold: -1"}},
      {"bad count", {"--max-message-items=-1"}, 2, {}, {"Bad value for --max-message-items: -1"}},
      {"count with a unit",
       {"--max-message-bytes", "64M"},
       2,
       {},
       {"Bad value for --max-message-bytes: 64M"}},
      {"no config file",
       {"--config=" + (fs::u8path(test_agent::AgentRoot()) / "no such.conf").u8string()},
       2,
       {},
       {"Cannot read the config file ", "no such.conf"}},
      {"pid file in no folder", cannotWritePid, 1, {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const test_agent::ChildProcess::Result result =
        test_agent::RunProcess(AgentProgram(), c.arguments);
    EXPECT_EQ(result.exitCode, c.exitCode) << result.err;
    for (const std::string& part : c.out) EXPECT_TRUE(Contains(result.out, part)) << result.out;
    if (c.out.empty()) {
      EXPECT_EQ(result.out, "");
    }
    for (const std::string& part : c.err) EXPECT_TRUE(Contains(result.err, part)) << result.err;
    if (c.err.empty()) {
      EXPECT_EQ(result.err, "");
    }
  }
  const std::string log = ReadFile(unwritable.log);
  EXPECT_TRUE(Contains(log, "Cannot write the pid file ")) << log;
  EXPECT_TRUE(Contains(log, " ends: failed")) << log;
}

// "yav.status" tells about the agent; "yav.shutdown" ends it in order: its
// pipes are gone by the time its client sees the connection close, and the
// process exits with 0.
TEST_F(ExecutableTest, StatusTellsAboutTheAgentAndShutdownEndsItInOrder) {
  const AgentFiles files = NextFiles();
  std::vector<std::string> arguments;
  const data::IRZList* list = Arguments(files, {"--idle-exit=0", "--hold=0.05"});
  for (std::int32_t i = 0; i < list->GetCount(); ++i) arguments.push_back(Utf8(list->ItemAt(i)));
  test_agent::ChildProcess agent(AgentProgram(), arguments);
  const std::uint32_t pid = AwaitPid(files);
  {
    AgentClient control(controlPipe_.Get());
    AgentClient main(mainPipe_.Get());
    control.Call("kwex.waitforevent", MapOf({{"sessionid", Text("4242.1")}}));
    data::IRZMap* status = main.Call("yav.status", MapOf({}));
    auto number = [&](const char* key) {
      auto* value = dynamic_cast<data::IRZNumber*>(status->Get(Text(key)));
      EXPECT_NE(value, nullptr) << key;
      return value != nullptr ? value->DoubleValue() : -1;
    };
    EXPECT_EQ(number("pid"), pid);
    EXPECT_EQ(StringOf(status, "version"), HESTALCLIENT_VERSION_STRING);
    EXPECT_GE(number("uptime"), 0);
    EXPECT_LT(number("uptime"), 3600);
    EXPECT_EQ(number("sessions"), 1);
    EXPECT_EQ(number("connections"), 2);
    // It has left the folder it was started in for its own.
    std::error_code error;
    EXPECT_TRUE(fs::equivalent(fs::u8path(StringOf(status, "folder")),
                               fs::u8path(AgentProgram()).parent_path(), error))
        << StringOf(status, "folder");

    data::IRZMap* ended = control.Call("yav.shutdown", MapOf({}));
    EXPECT_EQ(dynamic_cast<data::IRZNumber*>(ended->Get(Text("pid")))->IntValue(),
              static_cast<std::int32_t>(pid));
    // Each pipe is gone by the time its client sees its connection close; on
    // Windows a name lasts as long as any instance, the connected ones too.
    EXPECT_TRUE(control.AgentClosed());
    EXPECT_TRUE(PipeIsGone(controlPipe_.Get()));
    EXPECT_TRUE(main.AgentClosed());
    EXPECT_TRUE(PipeIsGone(mainPipe_.Get()));
  }
  const test_agent::ChildProcess::Result result = agent.Wait();
  EXPECT_EQ(result.exitCode, 0) << result.err;
  const std::string log = ReadFile(files.log);
  EXPECT_TRUE(Contains(log, "Asked to end")) << log;
  EXPECT_TRUE(Contains(log, " ends: stopped")) << log;
}

// The stream of one request [call, params] whose params hold value.
std::string RequestWith(const std::string& value) {
  const std::string call = "qor.invoke";
  return test_agent::Word(6) + test_agent::Word(2) + test_agent::Word(4) +
         test_agent::Word(static_cast<std::uint32_t>(call.size())) + call + std::string(2, '\0') +
         test_agent::Word(7) + test_agent::Word(1) + test_agent::Word(4) + test_agent::Word(1) +
         "x" + std::string(3, '\0') + value;
}

// count empty maps in one list, 8 bytes each.
std::string EmptyMaps(std::uint32_t count) {
  std::string maps = test_agent::Word(6) + test_agent::Word(count);
  const std::string map = test_agent::Word(7) + test_agent::Word(0);
  maps.reserve(maps.size() + map.size() * count);
  for (std::uint32_t i = 0; i < count; ++i) maps += map;
  return maps;
}

// A message beyond the agent's limits, such as 76 MB of empty maps, is
// answered with an error and its connection closed, at once and without the
// agent's memory growing with it; other clients are served all along.
TEST_F(ExecutableTest, RefusesAMessageBeyondItsLimitsAndServesTheOthers) {
  constexpr std::uint32_t kMaps = 76 * 1000 * 1000 / 8;
  std::string lists = test_agent::Word(6) + test_agent::Word(kMaps / 10000);
  const std::string tenThousand = EmptyMaps(10000);
  for (std::uint32_t i = 0; i < kMaps / 10000; ++i) lists += tenThousand;
  const struct {
    const char* name;
    std::string message;
  } cases[] = {
      // Refused on the list's count, before any map is read.
      {"76 MB of empty maps in one list", RequestWith(EmptyMaps(kMaps))},
      // Refused once the maps read reach the item limit.
      {"76 MB of empty maps in lists of 10,000", RequestWith(lists)},
      // Refused once 64 MiB of it are read.
      {"a string of 70 MB",
       RequestWith(test_agent::Word(4) + test_agent::Word(70 << 20) + std::string(70 << 20, 'x'))},
  };
  const AgentFiles files = Launch({});
  const std::uint32_t pid = AwaitPid(files);
  AgentClient other(mainPipe_.Get());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    AgentClient attacker(mainPipe_.Get());
    try {
      attacker.WriteBytes(reinterpret_cast<const std::uint8_t*>(c.message.data()),
                          c.message.size());
    } catch (const rzfoundation::base::IRZException&) {
      // The agent has closed the connection before all of it was written.
    }
    auto* answer = dynamic_cast<data::IRZList*>(attacker.Receive());
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(dynamic_cast<data::IRZNumber*>(answer->ItemAt(0))->IntValue(), 1);
    auto* error = dynamic_cast<data::IRZMap*>(answer->ItemAt(1));
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(StringOf(error, "errReason"), "kMessageTooLarge");
    EXPECT_TRUE(attacker.AgentClosed());
    EXPECT_EQ(StringOf(other.Call("qor.invoke", MapOf({{"qor.serviceId", Text("echo")},
                                                       {"qor.function", Text("upper")},
                                                       {"qor.request", Text("still here")}})),
                       "response"),
              "STILL HERE");
  }
  // The string's 64 MiB and the block they grew into, or the maps of the
  // item limit: some 70 MB, several times that under a sanitizer's shadow
  // memory; the maps alone took 1.6 GB, and as many as 64 MiB of bytes
  // make would take 1.5 GB.
  const std::int64_t peak = test_agent::PeakResidentBytes(pid);
  EXPECT_GT(peak, 0);
  EXPECT_LT(peak, std::int64_t{1} << 30);
  AgentClient later(mainPipe_.Get());
  EXPECT_EQ(StringOf(later.Call("qor.invoke", MapOf({{"qor.serviceId", Text("echo")},
                                                     {"qor.function", Text("echo")},
                                                     {"qor.request", Text("new")}})),
                     "response"),
            "new");
  other.Close();
  later.Close();
  const std::string log = AwaitEnd(files, pid);
  EXPECT_TRUE(Contains(log, "The message is larger than the agent reads: more than 262144 items"))
      << log;
  EXPECT_TRUE(Contains(log, "more than 67108864 bytes")) << log;
}

// Runs open until it gets through, again while the pipe is busy (every
// listening instance taken, or a full backlog of clients not yet
// accepted); any other failure fails the test with its reason.
template <class Open>
void OpenUnlessBusy(Open open) {
  EXPECT_TRUE(test_agent::WaitUntil("a free place on the pipe", [&] {
    try {
      open();
      return true;
    } catch (const rzfoundation::system::RZSysError& error) {
      if (error.Code() == ERROR_PIPE_BUSY) return false;
      ADD_FAILURE() << "opening a connection failed with " << error.Code() << ": "
                    << (error.Message() != nullptr ? error.Message()->GetUTF8() : "");
      return true;
    } catch (const rzfoundation::base::IRZException& error) {
      ADD_FAILURE() << "opening a connection failed: " << typeid(error).name() << " "
                    << (error.Message() != nullptr ? error.Message()->GetUTF8() : "");
      return true;
    }
  }));
}

// A client that only holds its connection: opened, never begun.
RZRef<io::PipeChannel> HoldConnection(const data::IRZString* pipe) {
  RZRef<io::PipeChannel> held;
  OpenUnlessBusy([&] {
    held.Reset(IRZType::Retain(
        io::PipeChannel::Open(pipe, io::PipeChannel::kReadMode | io::PipeChannel::kWriteMode)));
  });
  return held;
}

// The upper-case echo of loud through a new client of the main pipe, which
// comes as soon as the pipe has a free place.
std::string Served(const data::IRZString* mainPipe) {
  std::optional<AgentClient> main;
  OpenUnlessBusy([&] { main.emplace(mainPipe); });
  if (!main) return "(no connection)";
  return StringOf(main->Call("qor.invoke", MapOf({{"qor.serviceId", Text("echo")},
                                                  {"qor.function", Text("upper")},
                                                  {"qor.request", Text("loud")}})),
                  "response");
}

// The process's soft limit of descriptors raised to at least count while
// it lives, so that a test (and an agent it starts) can hold that many.
class DescriptorRoom {
 public:
  explicit DescriptorRoom(std::uint64_t count) {
#ifndef _WIN32
    getrlimit(RLIMIT_NOFILE, &saved_);
    rlimit raised = saved_;
    if (raised.rlim_cur < count) raised.rlim_cur = std::min<rlim_t>(count, raised.rlim_max);
    setrlimit(RLIMIT_NOFILE, &raised);
#else
    static_cast<void>(count);
#endif
  }
  ~DescriptorRoom() {
#ifndef _WIN32
    setrlimit(RLIMIT_NOFILE, &saved_);
#endif
  }
  DescriptorRoom(const DescriptorRoom&) = delete;
  DescriptorRoom& operator=(const DescriptorRoom&) = delete;

 private:
#ifndef _WIN32
  rlimit saved_ = {};
#endif
};

// A thousand clients that connect and say nothing neither end the agent nor
// keep it from serving the next client, and the agent still ends when idle.
TEST_F(ExecutableTest, AThousandIdleConnectionsLeaveItServing) {
  constexpr int kIdle = 1000;
  const DescriptorRoom room(4 * kIdle);
  const AgentFiles agent = Launch({});
  const std::uint32_t pid = AwaitPid(agent);
  {
    std::vector<RZRef<io::PipeChannel>> idle;
    for (int i = 0; i < kIdle; ++i) {
      idle.push_back(HoldConnection(mainPipe_.Get()));
      ASSERT_TRUE(idle.back()) << i << " held, then\n" << ReadFile(agent.log);
    }
    EXPECT_EQ(Served(mainPipe_.Get()), "LOUD") << ReadFile(agent.log);
    for (const RZRef<io::PipeChannel>& client : idle) client->Close();
  }
  const std::string text = AwaitEnd(agent, pid);
  EXPECT_TRUE(Contains(text, " ends: idle")) << text;
}

#ifndef _WIN32
// An agent out of descriptors logs its failed accepts and goes on: once
// connections close, it serves again.
TEST_F(ExecutableTest, RunningOutOfDescriptorsLeavesItServingOnceConnectionsClose) {
#ifdef __SANITIZE_ADDRESS__
  // The undefined-behaviour checks of that tree look at an object's type
  // through a pipe they make, which an agent without descriptors cannot: they
  // report the agent's first exception then as an object of no type.
  GTEST_SKIP() << "the sanitizers' runtime needs descriptors of its own";
#endif
  constexpr rlim_t kAgentDescriptors = 64;
  constexpr int kHeld = 2 * kAgentDescriptors;
  const DescriptorRoom room(4 * kHeld);
  const AgentFiles agent = Launch({});
  const std::uint32_t pid = AwaitPid(agent);
  const rlimit low = {kAgentDescriptors, kAgentDescriptors};
  ASSERT_EQ(prlimit(static_cast<pid_t>(pid), RLIMIT_NOFILE, &low, nullptr), 0) << errno;
  {
    std::vector<RZRef<io::PipeChannel>> held;
    for (int i = 0; i < kHeld; ++i) {
      held.push_back(HoldConnection(mainPipe_.Get()));
      ASSERT_TRUE(held.back()) << i << " held, then\n" << ReadFile(agent.log);
    }
    EXPECT_TRUE(test_agent::WaitUntil("a failed accept in the log", [&] {
      return Contains(ReadFile(agent.log), "Accepting a client failed");
    })) << ReadFile(agent.log);
    for (const RZRef<io::PipeChannel>& client : held) client->Close();
    EXPECT_EQ(Served(mainPipe_.Get()), "LOUD") << ReadFile(agent.log);
  }
  const std::string text = AwaitEnd(agent, pid);
  EXPECT_TRUE(Contains(text, " ends: idle")) << text;
}

// SIGTERM and SIGINT end the agent in order: its pipes' socket files and its
// pid file go with it.
TEST_F(ExecutableTest, TermAndIntEndItInOrderLeavingNoSocketFiles) {
  for (const int signal : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(signal);
    const AgentFiles agent = Launch({});
    const std::uint32_t pid = AwaitPid(agent);
    EXPECT_EQ(Served(mainPipe_.Get()), "LOUD");
    ASSERT_FALSE(fs::is_empty(folder_.Path())) << "the agent's sockets are in the pipe folder";
    ASSERT_EQ(kill(static_cast<pid_t>(pid), signal), 0) << errno;
    const std::string text = AwaitEnd(agent, pid);
    EXPECT_TRUE(Contains(text, " ends: stopped")) << text;
    EXPECT_TRUE(fs::is_empty(folder_.Path())) << "a socket file was left behind";
    EXPECT_FALSE(fs::exists(agent.pidFile));
  }
}
#endif

}  // namespace
}  // namespace agent
}  // namespace hestal
}  // namespace kwex
