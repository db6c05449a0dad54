// The reference agent ending in the middle of a call, as a kill would end
// it: the call fails with its failure value and no hang, the next call starts
// the agent again, and an event thread whose poll broke reconnects and goes
// on delivering.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "hestalclient.h"
#include "support/host_buffer.h"
#include "support/log_capture.h"
#include "support/reference_agent.h"
#include "support/user_pipes.h"

namespace {

using test_agent::CaptureLog;
using test_agent::CountOf;
using test_agent::TakeBuffer;

// Far more than any step needs, so that only a step that never happens
// fails.
constexpr auto kPatience = std::chrono::seconds(90);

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
    {"InvokeAsync",
     [] { return test_agent::AwaitAsyncResponse("echo", "crash", "now", kPatience); },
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

// The events a registration delivered, by type.
class EventTypes {
 public:
  EventTypes() : handler_{&EventTypes::Deliver, this} {}

  EventHandler* Handler() { return &handler_; }

  // The first count types, once they are there; fewer after the patience.
  std::vector<std::string> Await(std::size_t count) {
    std::unique_lock<std::mutex> lock(mutex_);
    arrived_.wait_for(lock, kPatience, [&] { return types_.size() >= count; });
    return types_;
  }

 private:
  static void Deliver(void* handler, EventData* event) {
    auto* sink = static_cast<EventTypes*>(handler);
    {
      std::lock_guard<std::mutex> lock(sink->mutex_);
      sink->types_.push_back(event->type != nullptr ? event->type : "(NULL)");
    }
    FreeEventData(event);
    sink->arrived_.notify_all();
  }

  EventHandler handler_;
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::vector<std::string> types_;
};

// Dispatches until the agent queues the event for the one session; true
// when it did within the patience. Dispatches over a pipe that broke fail
// and are tried again.
bool DispatchToThePollingSession(const char* type) {
  char appid[] = "app";
  EventData event = {const_cast<char*>(type), 0, appid, nullptr, nullptr, 0, nullptr, nullptr};
  for (auto deadline = std::chrono::steady_clock::now() + kPatience;
       std::chrono::steady_clock::now() < deadline;) {
    StatusData status = {};
    DispatchEvent("crash-events", &event, &status);
    const bool queued =
        status.error == 0 && std::strcmp(status.message, "Queued for 1 sessions") == 0;
    FreeStatusData(&status);
    if (queued) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  return false;
}

TEST_F(AgentCrashTest, TheEventThreadReconnectsAndDeliversLaterEvents) {
  EventTypes delivered;
  ::testing::internal::CaptureStderr();
  StatusData registration = {};
  RegisterForEvents("crash-events", delivered.Handler(), &registration);
  EXPECT_TRUE(DispatchToThePollingSession("before"));
  EXPECT_EQ(delivered.Await(1), std::vector<std::string>{"before"});

  EXPECT_EQ(Invoke("echo", "crash", "now"), nullptr);
  // The poll broke with the agent; after its back-off the thread starts the
  // agent again through a new control service and polls once more.
  EXPECT_TRUE(DispatchToThePollingSession("after"));
  EXPECT_EQ(delivered.Await(2), (std::vector<std::string>{"before", "after"}));
  Terminate2();
  const std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(registration.error, 0);
  EXPECT_EQ(CountOf(log, "RegisterForEventsRequest, RZException occured : "), 1) << log;
}

}  // namespace
