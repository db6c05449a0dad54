// The long poll "kwex.waitforevent" and "kwex.dispatchevent".
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "agent/event_queues.h"
#include "agent_client.h"
#include "agent_fixture.h"
#include "support/wait.h"

namespace kwex {
namespace hestal {
namespace agent {
namespace {

// Builds the parameters of both calls and reads the events out of a poll's answer; each test
// starts its own agent and talks to it over the control pipe.
class EventsTest : public AgentTest {
 protected:
  static data::IRZMutableMap* Poll(const char* session) {
    return MapOf({{"qor.serviceId", Text("host")}, {"sessionid", Text(session)}});
  }

  // The sender's "sessionid" is the same fixed text whichever client dispatches the event, and no
  // test here polls with it.
  static data::IRZMutableMap* Event(const char* type, const char* data) {
    return MapOf({{"qor.serviceId", Text("host")},
                  {"event", MapOf({{"type", Text(type)},
                                   {"scope", Number(0)},
                                   {"appid", Text("app")},
                                   {"data", Text(data)},
                                   {"sessionid", Text("sender")}})}});
  }

  // The "data" of each event of a poll's answer, in order.
  static std::vector<std::string> EventData(const data::IRZMap* results) {
    std::vector<std::string> texts;
    auto* events = dynamic_cast<data::IRZList*>(results->Get(Text("event")));
    // An answer without events has no "event" key at all; the cast of null is null again, and the
    // caller gets an empty vector.
    if (events == nullptr) return texts;
    for (std::int32_t i = 0; i < events->GetCount(); ++i) {
      texts.push_back(StringOf(static_cast<data::IRZMap*>(events->ItemAt(i)), "data"));
    }
    return texts;
  }
};

TEST_F(EventsTest, PollWithoutEventsEndsAfterTheHoldTime) {
  AgentOptions options = Options();
  options.holdTime = 0.3;
  StartAgent(options);
  AgentClient client(ControlPipe());
  const auto start = std::chrono::steady_clock::now();
  data::IRZMap* results = client.Call("kwex.waitforevent", Poll("s1"));
  const std::chrono::duration<double> waited = std::chrono::steady_clock::now() - start;
  // Only a lower bound, so that a slow machine cannot fail the test.
  EXPECT_GE(waited.count(), 0.3);
  EXPECT_EQ(StatusOf(results), 0);
  EXPECT_EQ(results->Get(Text("event")), nullptr);
  // One entry leaves room for the status alone, without the "message" that comes with events.
  EXPECT_EQ(results->GetCount(), 1);
}

TEST_F(EventsTest, WaitingPollIsAnsweredWhenAnEventIsDispatched) {
  AgentOptions options = Options();
  // Far longer than the test: only the event can end the poll.
  options.holdTime = 600;
  StartAgent(options);
  AgentClient poller(ControlPipe());
  // Written by the polling thread and read here only after the join, so it needs no lock. It is
  // retained because the thread's own pool ends with the thread, before the checks run.
  RZRef<data::IRZMap> answer;
  std::thread poll([&] {
    rzfoundation::base::AutoReleaseScope pool;
    try {
      answer = RetainRef(poller.Call("kwex.waitforevent", Poll("s1")));
    } catch (const rzfoundation::base::IRZException& error) {
      // An exception that left the thread's function would terminate the whole test program, so it
      // becomes a failure here and answer stays empty.
      ADD_FAILURE() << Utf8(error.Message());
    }
  });
  AgentClient sender(ControlPipe());
  // Until the poll has reached the agent, its session is unknown there and
  // the event goes to nobody.
  const bool queued = test_agent::WaitUntil("the poll to reach the agent", [&] {
    // A pool for each try, so that the answers of repeated tries do not pile up until the test
    // ends.
    rzfoundation::base::AutoReleaseScope pool;
    data::IRZMap* results = sender.Call("kwex.dispatchevent", Event("ping", "1"));
    EXPECT_EQ(StatusOf(results), 0);
    // A try that comes too early reports 0 sessions and queues nothing, so it is repeated; the
    // first one that reaches the session ends the wait.
    return StringOf(results, "message") == "Queued for 1 sessions";
  });
  if (!queued) {
    ADD_FAILURE() << "the poll never reached the agent";
    // Without the stop, the join below could wait for the poll's whole hold time of 600 seconds.
    agent_->Stop();
  }
  poll.join();
  ASSERT_TRUE(answer);
  EXPECT_EQ(StatusOf(answer.Get()), 0);
  EXPECT_EQ(StringOf(answer.Get(), "message"), "ok");
  auto* events = dynamic_cast<data::IRZList*>(answer->Get(Text("event")));
  ASSERT_NE(events, nullptr);
  // Exactly one, however many tries it took: those before the poll arrived left nothing behind.
  ASSERT_EQ(events->GetCount(), 1);
  auto* event = static_cast<data::IRZMap*>(events->ItemAt(0));
  EXPECT_EQ(StringOf(event, "type"), "ping");
  EXPECT_EQ(StringOf(event, "appid"), "app");
  EXPECT_EQ(StringOf(event, "data"), "1");
}

TEST_F(EventsTest, EventsBetweenPollsWaitForTheNextOneInTheirOrder) {
  StartAgent();
  AgentClient first(ControlPipe());
  AgentClient second(ControlPipe());
  // Each session counts from its first poll on.
  EXPECT_EQ(StringOf(second.Call("kwex.dispatchevent", Event("early", "0")), "message"),
            "Queued for 0 sessions");
  // These two polls make the sessions known. Nothing is queued for them yet, so each returns
  // without events once its hold time is over.
  first.Call("kwex.waitforevent", Poll("s1"));
  second.Call("kwex.waitforevent", Poll("s2"));
  for (const char* text : {"1", "2", "3"}) {
    EXPECT_EQ(StringOf(second.Call("kwex.dispatchevent", Event("tick", text)), "message"),
              "Queued for 2 sessions");
  }
  const std::vector<std::string> all = {"1", "2", "3"};
  // The whole list is compared, so this also shows that "early", sent before the session's first
  // poll, is not delivered late.
  EXPECT_EQ(EventData(first.Call("kwex.waitforevent", Poll("s1"))), all);
  // The sender's own session hears its events too.
  EXPECT_EQ(EventData(second.Call("kwex.waitforevent", Poll("s2"))), all);
  // Taken: the next poll waits out its hold time again.
  EXPECT_TRUE(EventData(first.Call("kwex.waitforevent", Poll("s1"))).empty());
}

TEST_F(EventsTest, QueueOfASessionThatStopsPollingKeepsTheNewestEvents) {
  StartAgent();
  AgentClient client(ControlPipe());
  // The session has to be known first, or the events below would be queued for nobody.
  client.Call("kwex.waitforevent", Poll("idle"));
  // Two more than the queue holds: the events are numbered from 0, so "0" and "1" are dropped, "2"
  // is the oldest left and dispatched - 1 the newest.
  const int dispatched = EventQueues::kMaxQueuedEvents + 2;
  for (int i = 0; i < dispatched; ++i) {
    client.Call("kwex.dispatchevent", Event("tick", std::to_string(i).c_str()));
  }
  const std::vector<std::string> events = EventData(client.Call("kwex.waitforevent", Poll("idle")));
  ASSERT_EQ(events.size(), static_cast<std::size_t>(EventQueues::kMaxQueuedEvents));
  EXPECT_EQ(events.front(), "2");
  EXPECT_EQ(events.back(), std::to_string(dispatched - 1));
}

TEST_F(EventsTest, RefusesPollsAndEventsWithoutTheirParameters) {
  StartAgent();
  AgentClient client(ControlPipe());
  // Each call is tried once without its parameter and once with one of the wrong type, as the two
  // are refused with different texts.
  struct {
    const char* call;
    data::IRZMutableMap* params;
    const char* text;
  } cases[] = {
      {"kwex.waitforevent", MapOf({{"qor.serviceId", Text("host")}}),
       "Missing parameter \"sessionid\""},
      {"kwex.waitforevent", MapOf({{"sessionid", Number(4)}}),
       "Parameter \"sessionid\" is not a string"},
      {"kwex.dispatchevent", MapOf({{"qor.serviceId", Text("host")}}),
       "Missing parameter \"event\""},
      {"kwex.dispatchevent", MapOf({{"event", Text("ping")}}), "Parameter \"event\" is not a map"},
  };
  // One client makes all the calls, so a refusal also has to leave the connection open for the
  // next case.
  for (const auto& test : cases) {
    const RemoteError error = client.CallFailing(test.call, test.params);
    EXPECT_EQ(error.reason, "kBadRequest") << test.text;
    EXPECT_EQ(error.text, test.text);
  }
}

}  // namespace
}  // namespace agent
}  // namespace hestal
}  // namespace kwex
