// The agent's command line, and the names of its pipes.
#include "agent/agent_options.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "agent/pipe_names.h"
#include "agent_client.h"
#include "foundation/base/autorelease_pool.h"
#include "foundation/base/exception.h"
#include "foundation/system/environment.h"
#include "support/scratch_folder.h"

namespace kwex {
namespace hestal {
namespace agent {
namespace {

namespace fs = std::filesystem;

// name in the working folder, UTF-8.
std::string InWorkingFolder(const std::string& name) {
  return (fs::current_path() / fs::u8path(name)).u8string();
}

data::IRZList* Arguments(const std::vector<std::string>& texts) {
  std::vector<IRZType*> items;
  for (const std::string& text : texts) items.push_back(Text(text.c_str()));
  return data::ListWithItems(static_cast<std::int32_t>(items.size()), items.data());
}

// The message of the RZIllegalArgument that parsing arguments raises.
std::string RefusalOf(const std::vector<std::string>& arguments) {
  try {
    ParseAgentOptions(Arguments(arguments));
  } catch (const rzfoundation::base::RZIllegalArgument& error) {
    return Utf8(error.Message());
  }
  return "(nothing raised)";
}

// The user name follows a fixed prefix, which differs between the two pipes only by ".ctrl";
// spaces, dots and a backslash in the name come through unescaped.
TEST(PipeNamesTest, FollowTheUserName) {
  rzfoundation::base::AutoReleaseScope pool;
  EXPECT_EQ(Utf8(ControlPipeName(Text("jdoe"))), "\\\\.\\pipe\\com.zirvo.qor.ctrl-QX5-jdoe");
  EXPECT_EQ(Utf8(MainPipeName(Text("jdoe"))), "\\\\.\\pipe\\com.zirvo.qor-QX5-jdoe");
  // Inserted as they are.
  EXPECT_EQ(Utf8(MainPipeName(Text("J. Doe\\x"))), "\\\\.\\pipe\\com.zirvo.qor-QX5-J. Doe\\x");
}

TEST(AgentOptionsTest, DefaultsServeTheCurrentUsersPipes) {
  rzfoundation::base::AutoReleaseScope pool;
  data::IRZString* user = rzfoundation::system::IRZEnvironment::Shared()->GetUserName();
  // What the client library starts the agent with.
  for (data::IRZList* arguments : {Arguments({}), Arguments({"-launchedbykwex"})}) {
    const AgentOptions options = ParseAgentOptions(arguments);
    EXPECT_EQ(options.holdTime, 25);
    EXPECT_EQ(options.idleTime, 600);
    EXPECT_EQ(options.maxMessageBytes, 64 << 20);
    EXPECT_EQ(options.maxMessageItems, 1 << 18);
    EXPECT_EQ(options.openingTime, 15);
    EXPECT_EQ(Utf8(options.controlPipe.Get()), Utf8(ControlPipeName(user)));
    EXPECT_EQ(Utf8(options.mainPipe.Get()), Utf8(MainPipeName(user)));
    EXPECT_FALSE(options.logFile);
    EXPECT_FALSE(options.pidFile);
    EXPECT_FALSE(options.verbose);
    EXPECT_FALSE(options.help);
  }
}

TEST(AgentOptionsTest, OptionsTakeTheirValueAfterAnEqualsSignOrNext) {
  rzfoundation::base::AutoReleaseScope pool;
  const AgentOptions options = ParseAgentOptions(Arguments(
      {"--hold-time=2.5", "--idle-exit", "30", "--start-wait=4", "--opening-time", "0.5",
       "--control-pipe=\\\\.\\pipe\\c=1", "--main-pipe", "\\\\.\\pipe\\m", "--log-file=agent.log",
       "--pid-file", "my agent.pid", "--verbose", "something else", "--help",
       "--max-message-bytes=0", "--max-message-items", "9000000000"}));
  EXPECT_EQ(options.holdTime, 2.5);
  EXPECT_EQ(options.idleTime, 30);
  EXPECT_EQ(options.startWait, 4);
  EXPECT_EQ(options.openingTime, 0.5);
  EXPECT_EQ(options.maxMessageBytes, 0);
  EXPECT_EQ(options.maxMessageItems, 9000000000);
  EXPECT_EQ(Utf8(options.controlPipe.Get()), "\\\\.\\pipe\\c=1");
  EXPECT_EQ(Utf8(options.mainPipe.Get()), "\\\\.\\pipe\\m");
  // Paths relative to the folder the agent was started in, which it leaves.
  EXPECT_EQ(Utf8(options.logFile.Get()), InWorkingFolder("agent.log"));
  EXPECT_EQ(Utf8(options.pidFile.Get()), InWorkingFolder("my agent.pid"));
  EXPECT_TRUE(options.verbose);
  EXPECT_TRUE(options.help);

  const AgentOptions unlimited = ParseAgentOptions(Arguments({"--hold-time=0", "--idle-exit=0"}));
  EXPECT_EQ(unlimited.holdTime, 0);
  EXPECT_EQ(unlimited.idleTime, 0);
}

// --hold and its older spelling --hold-time are one option: the last one
// given counts.
TEST(AgentOptionsTest, HoldAndHoldTimeAreOneOption) {
  const struct {
    std::vector<std::string> arguments;
    double hold;
  } cases[] = {
      {{"--hold=1.5"}, 1.5},
      {{"--hold", "0.25"}, 0.25},
      {{"--hold-time=3"}, 3},
      {{"--hold=1", "--hold-time=2"}, 2},
      {{"--hold-time=2", "--hold", "0"}, 0},
  };
  rzfoundation::base::AutoReleaseScope pool;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments.front());
    EXPECT_EQ(ParseAgentOptions(Arguments(c.arguments)).holdTime, c.hold);
  }
}

TEST(AgentOptionsTest, RefusesBadValues) {
  struct {
    std::vector<std::string> arguments;
    const char* message;
  } cases[] = {
      {{"--hold-time=-1"}, "Bad value for --hold-time: -1"},
      {{"--idle-exit=ten"}, "Bad value for --idle-exit: ten"},
      {{"--idle-exit=5s"}, "Bad value for --idle-exit: 5s"},
      {{"--hold-time="}, "Bad value for --hold-time: "},
      {{"--hold-time=nan"}, "Bad value for --hold-time: nan"},
      {{"--hold-time=inf"}, "Bad value for --hold-time: inf"},
      {{"--idle-exit"}, "Missing value for --idle-exit"},
      {{"--verbose", "--log-file"}, "Missing value for --log-file"},
      {{"--hold=soon"}, "Bad value for --hold: soon"},
      {{"--max-message-bytes=-1"}, "Bad value for --max-message-bytes: -1"},
      {{"--max-message-bytes=1.5"}, "Bad value for --max-message-bytes: 1.5"},
      {{"--max-message-items=+5"}, "Bad value for --max-message-items: +5"},
      {{"--max-message-items=99999999999999999999"},
       "Bad value for --max-message-items: 99999999999999999999"},
      {{"--max-message-items="}, "Bad value for --max-message-items: "},
      {{"--pid-file"}, "Missing value for --pid-file"},
      {{"--config"}, "Missing value for --config"},
      {{"--verbose=yes"}, "--verbose takes no value"},
      {{"--help=me"}, "--help takes no value"},
  };
  rzfoundation::base::AutoReleaseScope pool;
  for (const auto& test : cases) {
    EXPECT_EQ(RefusalOf(test.arguments), test.message);
  }
}

// The lines of the help from the option's own to the next option's.
std::string HelpOf(const std::string& help, const std::string& option) {
  const std::size_t start = help.find("\n  " + option);
  if (start == std::string::npos) return "(no " + option + ")";
  return help.substr(start + 1, help.find("\n  --", start + 1) - start);
}

TEST(AgentOptionsTest, HelpGivesEveryOptionWithItsDefaultAndItsFormInAConfigFile) {
  const struct {
    const char* option;
    const char* defaultText;
    const char* inConfigFile;
  } cases[] = {
      {"--hold=SECONDS, --hold-time=SECONDS", "25", "hold=SECONDS"},
      {"--idle-exit=SECONDS", "600", "idle-exit=SECONDS"},
      {"--start-wait=SECONDS", "10", "start-wait=SECONDS"},
      {"--opening-time=SECONDS", "15", "opening-time=SECONDS"},
      {"--control-pipe=NAME", "the current user's", "control-pipe=NAME"},
      {"--main-pipe=NAME", "the current user's", "main-pipe=NAME"},
      {"--log-file=PATH", "none: standard error as the agent was started with", "log-file=PATH"},
      {"--pid-file=PATH", "none", "pid-file=PATH"},
      {"--verbose", "off", "verbose"},
      {"--help", "off", "help"},
  };
  const std::string help = AgentOptionsHelp();
  EXPECT_EQ(help.rfind("usage: YAVHestal.exe [OPTION]...\n", 0), 0u) << help;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.option);
    const std::string block = HelpOf(help, c.option);
    EXPECT_EQ(block.rfind(std::string("  ") + c.option + "\n      ", 0), 0u) << block;
    EXPECT_TRUE(block.find(std::string("\n      default: ") + c.defaultText +
                           "; in a config file: " + c.inConfigFile + "\n") != std::string::npos)
        << block;
  }
  EXPECT_TRUE(HelpOf(help, "--config=FILE").find("\n      default: none; not in a config file\n") !=
              std::string::npos)
      << help;
  EXPECT_TRUE(help.find("Blank\nlines and lines beginning with '#' are skipped.\n") !=
              std::string::npos)
      << help;
}

// Config files in a folder of the test's own.
class ConfigFileTest : public ::testing::Test {
 protected:
  // A config file that holds text, by its path.
  std::string Write(const std::string& name, const std::string& text) const {
    const fs::path file = folder_.Path() / name;
    std::ofstream(file, std::ios::binary) << text;
    return file.u8string();
  }

  rzfoundation::base::AutoReleaseScope pool_;
  const test_agent::ScratchFolder folder_{"yav agent options"};
};

TEST_F(ConfigFileTest, ItsOptionsApplyWhereItStands) {
  const std::string pidFile = (folder_.Path() / "with blanks" / "agent.pid").u8string();
  const std::string file = Write("agent one.conf",
                                 "# the agent of one test\r\n"
                                 "\n"
                                 "hold-time=0.5\r\n"
                                 "idle-exit=7\n"
                                 " \t\n"
                                 "pid-file=" +
                                     pidFile +
                                     "\n"
                                     "log-file= leading blank.log\n"
                                     "#verbose=ignored\n"
                                     "verbose\n"
                                     "control-pipe=\\\\.\\pipe\\from file");
  const struct {
    const char* name;
    std::vector<std::string> arguments;
    double hold;
    double idle;
  } cases[] = {
      {"alone", {"--config=" + file}, 0.5, 7},
      {"in the next argument", {"--config", file}, 0.5, 7},
      {"after options that it overrides",
       {"--hold=9", "--idle-exit=9", "--config=" + file},
       0.5,
       7},
      {"before an option that overrides it", {"--config=" + file, "--idle-exit=3"}, 0.5, 3},
      {"twice", {"--config=" + file, "--hold=2", "--config=" + file}, 0.5, 7},
  };
  data::IRZString* user = rzfoundation::system::IRZEnvironment::Shared()->GetUserName();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const AgentOptions options = ParseAgentOptions(Arguments(c.arguments));
    EXPECT_EQ(options.holdTime, c.hold);
    EXPECT_EQ(options.idleTime, c.idle);
    EXPECT_EQ(options.startWait, 10);
    EXPECT_EQ(Utf8(options.pidFile.Get()), pidFile);
    EXPECT_EQ(Utf8(options.logFile.Get()), InWorkingFolder(" leading blank.log"));
    EXPECT_TRUE(options.verbose);
    EXPECT_EQ(Utf8(options.controlPipe.Get()), "\\\\.\\pipe\\from file");
    EXPECT_EQ(Utf8(options.mainPipe.Get()), Utf8(MainPipeName(user)));
  }
}

TEST_F(ConfigFileTest, ABadLineIsRefusedWithTheFileAndItsNumber) {
  const struct {
    const char* text;
    const char* message;
  } cases[] = {
      {"idle-exit=1\nnonsense=3\n", "line 2: Unknown option nonsense"},
      {"# hold\n\nhold=soon\n", "line 3: Bad value for hold: soon"},
      {"hold-time=-1\r\n", "line 1: Bad value for hold-time: -1"},
      {"pid-file\n", "line 1: Missing value for pid-file"},
      {"verbose=yes\n", "line 1: verbose takes no value"},
      {"--hold=1\n", "line 1: Unknown option --hold"},
      {" hold=1\n", "line 1: Unknown option  hold"},
      {"config=other.conf\n", "line 1: A config file names no other config file"},
  };
  int serial = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const std::string file = Write("bad " + std::to_string(++serial) + ".conf", c.text);
    EXPECT_EQ(RefusalOf({"--idle-exit=2", "--config=" + file}), file + ", " + c.message);
  }
  const std::string missing = (folder_.Path() / "missing.conf").u8string();
  EXPECT_EQ(RefusalOf({"--config=" + missing}), "Cannot read the config file " + missing);
}

}  // namespace
}  // namespace agent
}  // namespace hestal
}  // namespace kwex
