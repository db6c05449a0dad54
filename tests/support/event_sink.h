// The events a registration delivers, as a host's handler keeps them, and a
// dispatch that waits until the agent queues the event for a registration.
//
//   test_agent::EventSink sink;
//   RegisterForEvents("svc", sink.Handler(), &status);
//   ASSERT_TRUE(test_agent::DispatchOncePolled("svc", &host.event));
//   std::vector<EventData> delivered = sink.Await(1);
#ifndef TESTS_SUPPORT_EVENT_SINK_H_
#define TESTS_SUPPORT_EVENT_SINK_H_

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstddef>
#include <cstring>
#include <mutex>
#include <vector>

#include "hestalclient.h"
#include "support/wait.h"

namespace test_agent {

// The events a registration delivered, kept as they came.
class EventSink {
 public:
  EventSink() : handler_{&EventSink::Deliver, this} {}
  ~EventSink() {
    for (EventData& event : events_) FreeEventData(&event);
  }

  EventSink(const EventSink&) = delete;
  EventSink& operator=(const EventSink&) = delete;

  EventHandler* Handler() { return &handler_; }

  // The first count events, once they are there; fewer, and a failure,
  // when they do not come.
  std::vector<EventData> Await(std::size_t count) {
    std::unique_lock<std::mutex> lock(mutex_);
    EXPECT_TRUE(
        AwaitCondition(arrived_, lock, "the events", [&] { return events_.size() >= count; }));
    return events_;
  }

 private:
  static void Deliver(void* handler, EventData* event) {
    auto* sink = static_cast<EventSink*>(handler);
    std::lock_guard<std::mutex> lock(sink->mutex_);
    sink->events_.push_back(*event);
    sink->arrived_.notify_all();
  }

  EventHandler handler_;
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::vector<EventData> events_;
};

// Dispatches event to the reference agent until it is queued for one
// session: the agent queues an event only for the sessions that have
// polled, so the first dispatches may come before the registration's first
// poll. Every dispatch must succeed.
inline ::testing::AssertionResult DispatchOncePolled(const char* serviceId, EventData* event) {
  bool queued = false;
  bool failed = false;
  ::testing::AssertionResult waited = WaitUntil("the event queued for the registration", [&] {
    StatusData status = {};
    DispatchEvent(serviceId, event, &status);
    failed = status.error != 0 || status.status != 0;
    queued = status.message != nullptr && std::strcmp(status.message, "Queued for 1 sessions") == 0;
    FreeStatusData(&status);
    return queued || failed;
  });
  if (failed) return ::testing::AssertionFailure() << "a dispatch failed";
  return waited;
}

}  // namespace test_agent

#endif  // TESTS_SUPPORT_EVENT_SINK_H_
