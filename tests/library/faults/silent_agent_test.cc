// An agent that stops answering in the middle of a call, or of the opening
// of its connection: Terminate (or Terminate2) on another thread returns at
// once and cuts the waiting calls short, each with its failure value, and
// every connection to the agent is closed; an invocation after Terminate
// works again. (A call whose agent never answers the request at all is in
// the invocation tests.)
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <future>
#include <string>
#include <vector>

#include "hestalclient.h"
#include "support/host_buffer.h"
#include "support/invocation_agent.h"
#include "support/log_capture.h"
#include "support/stream_words.h"
#include "support/test_agent.h"
#include "support/timed_return.h"
#include "support/user_pipes.h"
#include "support/wait.h"

namespace {

using test_agent::Script;
using test_agent::TestAgent;

const char kEnvelopeHead[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><genericResponse status=\"error\"> <message>";

struct SilentInvocation {
  const char* name;
  Script script;
  std::string (*call)();
  // The start of the outcome; a call that logs its failure gets NULL.
  const char* outcome;
  int errorLines;
};

using SilentAgentTest = test_agent::InvocationTest;

TEST_F(SilentAgentTest, TerminateCutsTheInvocationAndClosesItsConnection) {
  const SilentInvocation cases[] = {
      {"silent after a progress report",
       Script()
           .Greet()
           .ReceiveValue()
           .SendValue(test_agent::Progress("working", 0.5))
           .WaitForSignal(),
       [] { return test_agent::TakeResponse(Invoke("svc", "fn", "slow")); }, "(NULL)", 1},
      {"silent in the middle of the answer",
       Script().Greet().ReceiveValue().SendBytes(test_agent::ResultOpening()).WaitForSignal(),
       [] { return test_agent::TakeResponse(Invoke("svc", "fn", "slow")); }, "(NULL)", 1},
      {"silent after an asynchronous request", Script().Greet().ReceiveValue().WaitForSignal(),
       [] { return test_agent::AwaitAsyncResponse("svc", "fn", "slow"); }, kEnvelopeHead, 0},
  };
  for (const SilentInvocation& c : cases) {
    SCOPED_TRACE(c.name);
    TestAgent agent(mainPipe_, {c.script, Script().Greet().Serve(test_agent::AnswerInvocation)});
    std::string outcome;
    const std::string log = test_agent::CaptureLog([&] {
      std::future<std::string> waiting = std::async(std::launch::async, c.call);
      EXPECT_TRUE(agent.AwaitReceived(0, 3));
      Terminate();
      if (waiting.wait_for(test_agent::kPatience) != std::future_status::ready) {
        ADD_FAILURE() << "Terminate left the call waiting";
        agent.Signal();
      }
      outcome = waiting.get();
    });
    EXPECT_EQ(outcome.rfind(c.outcome, 0), 0u) << outcome;
    EXPECT_EQ(test_agent::CountErrorLines(log), c.errorLines) << log;
    agent.Signal();
    EXPECT_TRUE(agent.AwaitEnd(0));

    EXPECT_EQ(test_agent::TakeBuffer(Invoke("svc", "fn", "after")), "re:after");
    EXPECT_EQ(agent.ConnectionCount(), 2);
    Terminate();
    EXPECT_TRUE(agent.AwaitEnd(1));
  }
}

// The opening of a connection (tags, then handshakes) runs under the
// service's lock, which Terminate needs too; Terminate cuts it wherever
// the agent fell silent.
TEST_F(SilentAgentTest, TerminateCutsAnOpeningWhereverTheAgentFellSilent) {
  const struct {
    const char* silentAt;
    Script script;
    // What the agent has received once the library waits.
    std::size_t received;
  } cases[] = {
      {"the tag", Script().ReceiveBytes(8).WaitForSignal(), 1},
      {"the handshake reply",
       Script().ReceiveBytes(8).SendBytes(test_agent::StreamTag()).ReceiveValue().WaitForSignal(),
       2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.silentAt);
    TestAgent agent(mainPipe_, {c.script, Script().Greet().Serve(test_agent::AnswerInvocation)});
    std::string outcome;
    const std::string log = test_agent::CaptureLog([&] {
      std::future<std::string> waiting = std::async(std::launch::async, [] {
        return test_agent::TakeResponse(Invoke("svc", "fn", "opening"));
      });
      EXPECT_TRUE(agent.AwaitReceived(0, c.received));
      EXPECT_TRUE(test_agent::ReturnsWithinPatience("Terminate", Terminate));
      if (waiting.wait_for(test_agent::kPatience) != std::future_status::ready) {
        ADD_FAILURE() << "Terminate left the call waiting";
        agent.Signal();
      }
      outcome = waiting.get();
    });
    EXPECT_EQ(outcome, "(NULL)");
    EXPECT_EQ(test_agent::CountErrorLines(log), 1) << log;
    agent.Signal();
    EXPECT_TRUE(agent.AwaitEnd(0));

    EXPECT_EQ(test_agent::TakeBuffer(Invoke("svc", "fn", "after")), "re:after");
    Terminate();
    EXPECT_TRUE(agent.AwaitEnd(1));
    EXPECT_EQ(agent.ConnectionCount(), 2);
  }
}

// Control calls that each wait on a connection of their own; whether each
// returned its failure value.
struct SilentControlCall {
  const char* name;
  bool (*failed)();
};

const SilentControlCall kSilentControlCalls[] = {
    {"DispatchEvent",
     [] {
       char type[] = "type";
       char appid[] = "app";
       EventData event = {type, 0, appid, nullptr, nullptr, 0, nullptr, nullptr};
       StatusData status = {};
       DispatchEvent("svc", &event, &status);
       return status.error == 1 && status.message == nullptr;
     }},
    {"CheckForUpdates",
     [] {
       UpdateExtensionsData result = {};
       CheckForUpdates("svc", "https://updates.invalid/feed", "etag", &result);
       return result.status == 1 && result.etag == nullptr && result.message == nullptr;
     }},
    {"VUQConnect",
     [] {
       const StatusData status = VUQConnect("svc", true);
       return status.error == 1 && status.message == nullptr;
     }},
};

// Starts every control call on a thread of its own, waits until agent has
// what awaitWaiting looks for, then Terminate2: it returns at once, and each
// call returns its failure value with one ERROR line.
void ExpectTerminate2CutsTheControlCalls(TestAgent& agent,
                                         const std::function<void()>& awaitWaiting) {
  const int calls = static_cast<int>(std::size(kSilentControlCalls));
  std::vector<std::future<bool>> waiting;
  const std::string log = test_agent::CaptureLog([&] {
    for (const SilentControlCall& call : kSilentControlCalls) {
      waiting.push_back(std::async(std::launch::async, call.failed));
    }
    awaitWaiting();
    EXPECT_TRUE(test_agent::ReturnsWithinPatience("Terminate2", Terminate2));
    for (int i = 0; i < calls; ++i) {
      SCOPED_TRACE(kSilentControlCalls[i].name);
      if (waiting[i].wait_for(test_agent::kPatience) != std::future_status::ready) {
        ADD_FAILURE() << "Terminate2 left the call waiting";
        agent.Signal();
      }
      EXPECT_TRUE(waiting[i].get());
    }
  });
  EXPECT_EQ(test_agent::CountErrorLines(log), calls) << log;
  agent.Signal();
  for (int i = 0; i < agent.ConnectionCount(); ++i) EXPECT_TRUE(agent.AwaitEnd(i)) << i;
}

TEST_F(SilentAgentTest, Terminate2CutsEveryControlCallUnderWay) {
  TestAgent& agent = ServeControlPipe(Script().Greet().ReceiveValue().WaitForSignal());
  const int calls = static_cast<int>(std::size(kSilentControlCalls));
  ExpectTerminate2CutsTheControlCalls(agent, [&] {
    for (int i = 0; i < calls; ++i) EXPECT_TRUE(agent.AwaitReceived(i, 3)) << i;
  });
  EXPECT_EQ(agent.ConnectionCount(), calls);
}

// Control calls opened one at a time: the first waits on an agent silent
// at the tag, holding the service's lock, and the others wait behind it.
TEST_F(SilentAgentTest, Terminate2CutsAControlOpeningAndTheCallsBehindIt) {
  TestAgent& agent = ServeControlPipe(Script().ReceiveBytes(8).WaitForSignal());
  ExpectTerminate2CutsTheControlCalls(agent, [&] { EXPECT_TRUE(agent.AwaitReceived(0, 1)); });
  EXPECT_EQ(agent.ConnectionCount(), 1);
}

}  // namespace
