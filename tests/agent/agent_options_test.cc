// The agent's command line, and the names of its pipes.
#include "agent/agent_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "agent/pipe_names.h"
#include "agent_client.h"
#include "foundation/base/autorelease_pool.h"
#include "foundation/system/environment.h"

namespace kwex {
namespace hestal {
namespace agent {
namespace {

// The texts are autoreleased, so each test opens its pool before calling this.
data::IRZList* Arguments(const std::vector<const char*>& texts) {
  std::vector<IRZType*> items;
  for (const char* text : texts) items.push_back(Text(text));
  return data::ListWithItems(static_cast<std::int32_t>(items.size()), items.data());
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

// Parses no arguments and then the launch flag alone, expecting the same result from both, so the
// flag must not raise or disturb the defaults checked here.
TEST(AgentOptionsTest, DefaultsServeTheCurrentUsersPipes) {
  rzfoundation::base::AutoReleaseScope pool;
  data::IRZString* user = rzfoundation::system::IRZEnvironment::Shared()->GetUserName();
  // What the client library starts the agent with.
  for (data::IRZList* arguments : {Arguments({}), Arguments({"-launchedbykwex"})}) {
    const AgentOptions options = ParseAgentOptions(arguments);
    EXPECT_EQ(options.holdTime, 25);
    EXPECT_EQ(options.idleTime, 600);
    EXPECT_EQ(Utf8(options.controlPipe.Get()), Utf8(ControlPipeName(user)));
    EXPECT_EQ(Utf8(options.mainPipe.Get()), Utf8(MainPipeName(user)));
    EXPECT_FALSE(options.logFile);
    EXPECT_FALSE(options.verbose);
  }
}

TEST(AgentOptionsTest, OptionsTakeTheirValueAfterAnEqualsSignOrNext) {
  rzfoundation::base::AutoReleaseScope pool;
  // Only the first equals sign separates name and value, so the control pipe keeps its own and
  // ends in "c=1". The idle time comes from the next argument, 30. The verbose option takes no
  // value, so "something else" after it is a stray argument, which must be passed over without
  // raising.
  const AgentOptions options = ParseAgentOptions(Arguments(
      {"--hold-time=2.5", "--idle-exit", "30", "--start-wait=4", "--control-pipe=\\\\.\\pipe\\c=1",
       "--main-pipe", "\\\\.\\pipe\\m", "--log-file=agent.log", "--verbose", "something else"}));
  EXPECT_EQ(options.holdTime, 2.5);
  EXPECT_EQ(options.idleTime, 30);
  EXPECT_EQ(options.startWait, 4);
  EXPECT_EQ(Utf8(options.controlPipe.Get()), "\\\\.\\pipe\\c=1");
  EXPECT_EQ(Utf8(options.mainPipe.Get()), "\\\\.\\pipe\\m");
  EXPECT_EQ(Utf8(options.logFile.Get()), "agent.log");
  EXPECT_TRUE(options.verbose);

  // Zero is a legal value and must stay 0, not fall back to the defaults of 25 and 600.
  const AgentOptions unlimited = ParseAgentOptions(Arguments({"--hold-time=0", "--idle-exit=0"}));
  EXPECT_EQ(unlimited.holdTime, 0);
  EXPECT_EQ(unlimited.idleTime, 0);
}

TEST(AgentOptionsTest, RefusesBadValues) {
  // The entire text after the equals sign has to be a finite number not below zero: "5s" is
  // refused, not read as 5. An empty value counts as bad, and its message ends right after the
  // colon and space; a value is missing only when the option is the last argument without an
  // equals sign.
  struct {
    std::vector<const char*> arguments;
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
  };
  rzfoundation::base::AutoReleaseScope pool;
  for (const auto& test : cases) {
    try {
      ParseAgentOptions(Arguments(test.arguments));
      // Reached only when parsing raised nothing. An exception of another type is not caught
      // below, so it would end the test with the remaining cases unchecked.
      ADD_FAILURE() << test.message << ": nothing raised";
    } catch (const rzfoundation::base::RZIllegalArgument& error) {
      EXPECT_EQ(Utf8(error.Message()), test.message);
    }
  }
}

}  // namespace
}  // namespace agent
}  // namespace hestal
}  // namespace kwex
