/*
 * Runs the call command inside the test process against scripted agents on named pipes, and checks
 * its exit status and both output streams. A test first scripts the agent's answer, then runs the
 * command through RunCall, then compares the texts and, in one test, the request the agent
 * received. Status 0 goes with a result, 1 with a failed call and 2 with a refused command line.
 * Agent and command meet through the pipe name: CallCommandTest passes its own, UserPipeCallTest
 * lets the command work it out.
 */
#include "tools/qorctl/call_command.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/base/autorelease_pool.h"
#include "foundation/base/checked_cast.h"
#include "foundation/data/bool_value.h"
#include "foundation/data/int_value.h"
#include "foundation/data/list.h"
#include "foundation/data/list_factory.h"
#include "foundation/data/literal.h"
#include "foundation/data/map.h"
#include "foundation/data/map_factory.h"
#include "foundation/data/number.h"
#include "foundation/data/string_factory.h"
#include "support/agent_messages.h"
#include "support/test_agent.h"
#include "support/user_pipes.h"
#include "tools/captured_stream.h"

namespace qorctl {
namespace {

namespace data = rzfoundation::data;
using rzfoundation::CheckedCast;
using rzfoundation::IRZType;
using test_agent::Error;
using test_agent::Progress;
using test_agent::Result;
using test_agent::Script;
using test_agent::TestAgent;

// The index of the request among what a greeted connection received.
constexpr std::size_t kRequestEntry = 2;

struct Outcome {
  int status;
  std::string out;
  std::string err;
};

Outcome RunCall(std::vector<std::string> arguments, bool json = false) {
  CapturedStream out;
  CapturedStream err;
  const int status =
      kCallCommand.run(CommandLine{std::move(arguments), json}, out.File(), err.File());
  return Outcome{status, out.Text(), err.Text()};
}

data::IRZMap* Map(IRZType* key, IRZType* value, IRZType* key2 = nullptr,
                  IRZType* value2 = nullptr) {
  // A null key ends the list of pairs, so one pair stops at the defaulted key2 and Map(nullptr,
  // nullptr) makes an empty map.
  return data::MapWithKeysAndValues(key, value, key2, value2, nullptr);
}

// Serve has to come before RunCall, or nothing listens on pipe_. Members are destroyed in reverse
// order, so the agent and the record are gone before pool_ releases the messages the tests built.
class CallCommandTest : public ::testing::Test {
 protected:
  // An agent on a pipe of the test's own that answers the first request
  // with messages.
  void Serve(const std::vector<IRZType*>& messages) {
    agent_ = std::make_unique<TestAgent>(pipe_, Script().Greet().Answer(messages));
  }

  std::vector<std::string> Call(std::vector<std::string> operands) {
    std::vector<std::string> arguments{"--pipe-name=" + pipe_};
    arguments.insert(arguments.end(), operands.begin(), operands.end());
    return arguments;
  }

  // The request the agent received: [call, params].
  const data::IRZList* Request() {
    // Entries count from zero, so index 2 is filled once 3 have arrived. A failed wait only marks
    // the test; at() then throws if the entry is still absent. The returned pointer leads into
    // record_, which must stay unchanged while the list is used.
    EXPECT_TRUE(agent_->AwaitReceived(0, kRequestEntry + 1));
    record_ = agent_->Record(0);
    return CheckedCast<data::IRZList>(record_.received.at(kRequestEntry).value.Get());
  }

  rzfoundation::base::AutoReleaseScope pool_;
  const std::string pipe_ = test_agent::UniquePipeName("qorctl-call");
  std::unique_ptr<TestAgent> agent_;
  test_agent::ConnectionRecord record_;
};

TEST_F(CallCommandTest, SendsTheCallWithTypedParameters) {
  Serve({Result(Map(nullptr, nullptr))});
  // The operands try the splitting rules: the first equals sign ends the key, so name=x=y gives
  // x=y; the last colon before it starts the type, so a:b:string=s has the key a:b; without a type
  // the value is a string, even an empty one. 9000000000 does not fit in 32 bits.
  const Outcome outcome =
      RunCall(Call({"qor.ping", "name=x=y", "count:int=-5", "big:int=9000000000", "flag:bool=true",
                    "off:bool=false", "a:b:string=s", "empty="}));
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  const data::IRZList* request = Request();
  ASSERT_EQ(request->GetCount(), 2);
  EXPECT_STREQ(CheckedCast<data::IRZString>(request->ItemAt(0))->GetUTF8(), "qor.ping");
  auto* params = CheckedCast<data::IRZMap>(request->ItemAt(1));
  EXPECT_EQ(params->GetCount(), 7);
  auto text = [&](const char* key) {
    return std::string(
        CheckedCast<data::IRZString>(params->Get(data::StringWithUTF8(key)))->GetUTF8());
  };
  auto number = [&](const char* key) {
    return CheckedCast<data::IRZNumber>(params->Get(data::StringWithUTF8(key)))->LongValue();
  };
  EXPECT_EQ(text("name"), "x=y");
  EXPECT_EQ(text("a:b"), "s");
  EXPECT_EQ(text("empty"), "");
  EXPECT_EQ(number("count"), -5);
  EXPECT_EQ(number("big"), 9000000000);
  // These compare pointers, so a decoded boolean has to be the shared True or False object itself.
  EXPECT_EQ(params->Get(RZ_LITERAL("flag")), data::Bool::True());
  EXPECT_EQ(params->Get(RZ_LITERAL("off")), data::Bool::False());
  // The connection ends with the closing value.
  ASSERT_TRUE(agent_->AwaitEnd(0));
  // Taken anew, because record_ was filled before the connection ended.
  EXPECT_EQ(agent_->Record(0).rest, test_agent::ClosingValue());
}

TEST_F(CallCommandTest, PrintsTheResultMapAsIndentedLines) {
  IRZType* items[] = {data::Int::CreateAutoreleased(1), RZ_LITERAL("two")};
  Serve(
      {Result(Map(RZ_LITERAL("response"), RZ_LITERAL("ok"), RZ_LITERAL("nested"),
                  Map(RZ_LITERAL("list"), IRZType::AutoRelease(data::CreateListWithItems(2, items)),
                      RZ_LITERAL("flag"), data::Bool::True())))});
  const Outcome outcome = RunCall(Call({"qor.ping"}));
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(outcome.err, "");
  // Map order is the map's own; compare line by line as a set.
  for (const char* line : {"response = ok\n", "nested =\n", "  list =\n", "    [0] = 1\n",
                           "    [1] = two\n", "  flag = true\n"}) {
    // Indentation is part of the match: two spaces a level, so the entries of nested have two and
    // the items of its list four.
    EXPECT_NE(outcome.out.find(line), std::string::npos) << line << "in:\n" << outcome.out;
  }
  // A list's items follow its header, whatever order the map has.
  EXPECT_LT(outcome.out.find("  list =\n"), outcome.out.find("    [0] = 1\n"));
}

TEST_F(CallCommandTest, PrintsTheResultMapAsJson) {
  // The quote inside the first value has to come out escaped. Two keys have two possible orders,
  // and both are accepted below.
  Serve({Result(Map(RZ_LITERAL("response"), RZ_LITERAL("o\"k"), RZ_LITERAL("count"),
                    data::Int::CreateAutoreleased(3)))});
  const Outcome outcome = RunCall(Call({"qor.ping"}), true);
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_TRUE(outcome.out == "{\"response\":\"o\\\"k\",\"count\":3}\n" ||
              outcome.out == "{\"count\":3,\"response\":\"o\\\"k\"}\n")
      << outcome.out;
}

TEST_F(CallCommandTest, ShowsProgressAsLines) {
  Serve({Progress("copy", 0.5), Progress(nullptr, 1), Result(Map(nullptr, nullptr))});
  const Outcome outcome = RunCall(Call({"--progress=lines", "qor.ping"}));
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  // Without a name the line ends right after the number, with no trailing space. Progress goes to
  // standard error, which leaves standard output to the result, here empty.
  EXPECT_EQ(outcome.err, "progress 0.5 copy\nprogress 1\n");
  EXPECT_EQ(outcome.out, "");
}

TEST_F(CallCommandTest, ShowsProgressAsABar) {
  Serve({Progress("copy", 0.5), Progress("check", 1), Result(Map(nullptr, nullptr))});
  const Outcome outcome = RunCall(Call({"--progress=bar", "qor.ping"}));
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  // The bar is 30 cells wide: 0.5 fills 15 and leaves 15 blank, 1 fills all 30. The percentage is
  // padded to three places. The carriage return redraws on the same line, the escape sequence
  // clears what a longer earlier text left behind, and the newline comes once, after the last bar.
  EXPECT_EQ(outcome.err, "\r[" + std::string(15, '#') + std::string(15, ' ') +
                             "]  50% copy\x1b[K\r[" + std::string(30, '#') +
                             "] 100% check\x1b[K\n");
}

TEST_F(CallCommandTest, ShowsNoProgressWhenAskedNotTo) {
  Serve({Progress("copy", 0.5), Result(Map(nullptr, nullptr))});
  const Outcome outcome = RunCall(Call({"--progress", "none", "qor.ping"}));
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(outcome.err, "");
}

TEST_F(CallCommandTest, ReportsTheAgentsErrorWithItsReason) {
  Serve({Progress("copy", 0.25), Error("kNotFound", "no such service")});
  const Outcome outcome = RunCall(Call({"--progress=none", "qor.ping"}));
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(outcome.err,
            "qorctl call: the agent answered qor.ping with an error: kNotFound: no such service\n");
}

TEST_F(CallCommandTest, WithJsonReportsAFailureAsAnObjectToo) {
  Serve({Error("kNotFound", "no such service")});
  const Outcome outcome = RunCall(Call({"qor.ping"}), true);
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.out,
            "{\"command\":\"call\",\"failure\":\"the agent answered qor.ping with an error: "
            "kNotFound: no such service\",\"libraryError\":null,\"exitCode\":1}\n");
  EXPECT_EQ(outcome.err,
            "qorctl call: the agent answered qor.ping with an error: kNotFound: no such service\n");
}

TEST_F(CallCommandTest, ReportsAnAbsentAgentWithoutLaunchingOne) {
  // No Serve here, and the pipe name is the test's own, so no agent is there to answer.
  const Outcome outcome = RunCall(Call({"qor.ping"}));
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.err, "qorctl call: no agent answers on " + pipe_ +
                             ": start it or use the library, which launches it\n");
}

TEST_F(CallCommandTest, ReportsABrokenAnswer) {
  Serve({test_agent::Response(7, Map(nullptr, nullptr))});
  const Outcome outcome = RunCall(Call({"qor.ping"}));
  EXPECT_EQ(outcome.status, 1);
  // rfind from position 0 finds a match at the start or nowhere, so this checks the beginning and
  // leaves the rest of the message open.
  EXPECT_EQ(outcome.err.rfind(
                "qorctl call: qor.ping on " + pipe_ + " failed: Unknown response format: ", 0),
            0u)
      << outcome.err;
}

class CallUsageTest : public ::testing::TestWithParam<std::vector<std::string>> {};

TEST_P(CallUsageTest, RejectsTheCommandLine) {
  rzfoundation::base::AutoReleaseScope pool;
  const Outcome outcome = RunCall(GetParam());
  EXPECT_EQ(outcome.status, 2);
  EXPECT_NE(outcome.err.find("\nTry \"qorctl call --help\".\n"), std::string::npos) << outcome.err;
  EXPECT_EQ(outcome.out, "");
}

// The c stands for the call's name, so a row that has it is wrong in one other place. The first
// row lacks the name; n:int= shows that an empty value, fine for a string, is no number; 12x that
// digits must run to the end; yes that a boolean is spelled true or false.
INSTANTIATE_TEST_SUITE_P(Table, CallUsageTest,
                         ::testing::Values(std::vector<std::string>{},
                                           std::vector<std::string>{"--pipe=other", "c"},
                                           std::vector<std::string>{"--progress=fancy", "c"},
                                           std::vector<std::string>{"--timeout=-1", "c"},
                                           std::vector<std::string>{"--colour", "c"},
                                           std::vector<std::string>{"c", "novalue"},
                                           std::vector<std::string>{"c", "=value"},
                                           std::vector<std::string>{"c", "n:int=12x"},
                                           std::vector<std::string>{"c", "n:int="},
                                           std::vector<std::string>{"c", "b:bool=yes"}));

// The user's own pipe names, computed as the library computes them.
class UserPipeCallTest : public test_agent::UserPipesTest {};

TEST_F(UserPipeCallTest, ReachesTheControlPipe) {
  // The value in the answer names the pipe, so the printed line shows which agent was reached.
  ServeControlPipe(Script().Greet().Answer({Result(Map(RZ_LITERAL("pipe"), RZ_LITERAL("ctrl")))}));
  const Outcome outcome = RunCall({"--pipe=control", "qor.ping"});
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(outcome.out, "pipe = ctrl\n");
}

TEST_F(UserPipeCallTest, UsesTheMainPipeByDefault) {
  // The agent is a local, so it serves until the test returns. RunCall gets no pipe option and has
  // to find the main pipe by itself.
  TestAgent agent(test_agent::MainPipeName(),
                  Script().Greet().Answer({Result(Map(RZ_LITERAL("pipe"), RZ_LITERAL("main")))}));
  const Outcome outcome = RunCall({"qor.ping"});
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(outcome.out, "pipe = main\n");
}

}  // namespace
}  // namespace qorctl
