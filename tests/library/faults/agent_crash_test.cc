// The reference agent ending in the middle of a call, as a kill would end
// it: the call fails with its failure value and no hang, and the next call
// starts the agent again. (The event thread's reconnection after such an end
// is the library suite's case, where the back-off can be short.)
#include <gtest/gtest.h>

#include <string>

#include "hestalclient.h"
#include "support/host_buffer.h"
#include "support/log_capture.h"
#include "support/reference_agent.h"

namespace {

using test_agent::CaptureLog;
using test_agent::TakeBuffer;

const char kEnvelopeHead[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><genericResponse status=\"error\"> <message>";

class AgentCrashTest : public test_agent::ReferenceAgentTest {
 protected:
  ~AgentCrashTest() override {
    Terminate2();
    Terminate();
    EXPECT_TRUE(installed_.AwaitAgentEnd());
  }
};

// A call that ends the agent, what the host gets from it, and the ERROR line
// it leaves (none when null).
struct CrashingCall {
  const char* name;
  std::string (*call)();
  std::string outcome;
  const char* logged;
};

const CrashingCall kCrashingCalls[] = {
    {"Invoke", [] { return test_agent::TakeResponse(Invoke("echo", "crash", "now")); }, "(NULL)",
     "rzfoundation::io::RZEndOfFile: <End Of File>"},
    {"InvokeAsync", [] { return test_agent::AwaitAsyncResponse("echo", "crash", "now"); },
     kEnvelopeHead + std::string("&lt;End Of File&gt;</message></genericResponse>"), nullptr},
};

TEST_F(AgentCrashTest, TheCallFailsAndTheNextOneStartsTheAgentAgain) {
  ASSERT_TRUE(installed_.NoAgentRuns()) << "an agent runs already";
  for (const CrashingCall& c : kCrashingCalls) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(TakeBuffer(Invoke("echo", "upper", "before")), "BEFORE");
    std::string outcome;
    const std::string log = CaptureLog([&] { outcome = c.call(); });
    EXPECT_EQ(outcome, c.outcome);
    test_agent::ExpectLogged(log, c.logged);
    // Until the agent has fully ended, a new connection may still reach it
    // as it goes, and fail.
    ASSERT_TRUE(installed_.AwaitAgentEnd());
    EXPECT_EQ(TakeBuffer(Invoke("echo", "upper", "after")), "AFTER");
  }
}

}  // namespace
