// Texts of 16 MB through the reference agent and back: a request echoed by
// Invoke and InvokeAsync, and an event dispatched to the agent and
// delivered to the registration of the same process.
#include <gtest/gtest.h>

#include <condition_variable>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "hestalclient.h"
#include "support/reference_agent.h"
#include "support/thread_ends.h"
#include "support/wait.h"

namespace {

constexpr std::size_t kLarge = std::size_t{16} << 20;

// size bytes of UTF-8 in lines of 64 that each begin with their number in
// hex, so that a line lost, doubled or moved changes the text; every width
// of character is in each line.
std::string LargeText(std::size_t size, char tag) {
  static const char kLine[] =
      " ascii \xC3\xA9\xC3\xBC \xE2\x9C\x93\xE2\x82\xAC \xF0\x9F\x98\x80 mixed text up to its very "
      "end..\n";
  static_assert(sizeof kLine - 1 == 56, "a line is 8 + 56 bytes");
  std::string text;
  text.reserve(size);
  char number[9];
  for (std::size_t line = 0; text.size() + 64 <= size; ++line) {
    std::snprintf(number, sizeof number, "%c%07zx", tag, line);
    text.append(number, 8).append(kLine, 56);
  }
  text.append(size - text.size(), tag);
  return text;
}

// Where two texts first differ, for a failure message that does not print
// 16 MB.
std::string FirstDifference(const std::string& got, const std::string& expected) {
  // One comparison of the whole, which the sanitizers check as one range
  // rather than byte by byte.
  if (got == expected) return "";
  std::size_t at = 0;
  while (at < got.size() && at < expected.size() && got[at] == expected[at]) ++at;
  return "length " + std::to_string(got.size()) + " (expected " + std::to_string(expected.size()) +
         "), first difference at " + std::to_string(at);
}

// The text of a block the library handed out, which is then given back.
std::string Take(char* block) {
  if (block == nullptr) return "(NULL)";
  std::string text(block);
  FreeBuffer(block);
  return text;
}

struct Delivery {
  std::mutex mutex;
  std::condition_variable arrived;
  bool done = false;
  std::string text;
  EventData event = {};
};
Delivery delivery;
// The invocation's thread, which the case outlives.
test_agent::ThreadEnds invocationThread;

void RecordResponse(const char*, const char*, const char* response) {
  invocationThread.NoteCallingThread();
  std::lock_guard<std::mutex> lock(delivery.mutex);
  delivery.text = response;
  delivery.done = true;
  delivery.arrived.notify_all();
}

void RecordEvent(void*, EventData* event) {
  std::lock_guard<std::mutex> lock(delivery.mutex);
  if (delivery.done) {
    FreeEventData(event);
    return;
  }
  delivery.event = *event;
  delivery.done = true;
  delivery.arrived.notify_all();
}

// Twice the patience: 16 MB go through the serializer each way, slowly under
// valgrind.
::testing::AssertionResult AwaitDelivery() {
  std::unique_lock<std::mutex> lock(delivery.mutex);
  return test_agent::AwaitCondition(
      delivery.arrived, lock, "the delivery", [] { return delivery.done; },
      2 * test_agent::kPatience);
}

// The agent's short hold ends the poll that Terminate2 leaves behind.
class LargePayloadTest : public test_agent::ReferenceAgentTest {
 protected:
  LargePayloadTest() : ReferenceAgentTest({1, test_agent::kShortHold}) {}
};

TEST_F(LargePayloadTest, A16MBRequestComesBackUnchangedFromInvoke) {
  const std::string request = LargeText(kLarge, 'i');
  EXPECT_EQ(FirstDifference(Take(Invoke("echo", "echo", request.c_str())), request), "");

  Terminate();
  EXPECT_TRUE(installed_.AwaitAgentEnd());
}

TEST_F(LargePayloadTest, A16MBRequestComesBackUnchangedFromInvokeAsync) {
  const std::string request = LargeText(kLarge, 'i');
  EXPECT_EQ(Take(InvokeAsync(&RecordResponse, "echo", "echo", request.c_str())), "1");
  ASSERT_TRUE(AwaitDelivery());
  EXPECT_EQ(FirstDifference(delivery.text, request), "");

  Terminate();
  EXPECT_TRUE(installed_.AwaitAgentEnd());
  EXPECT_TRUE(invocationThread.AwaitAll());
}

TEST_F(LargePayloadTest, A16MBEventReachesTheRegistrationUnchanged) {
  EventHandler handler = {&RecordEvent, &delivery};
  StatusData registration = {};
  RegisterForEvents("large", &handler, &registration);
  ASSERT_EQ(registration.error, 0);

  std::string type = LargeText(std::size_t{1} << 20, 't');
  std::string appid = LargeText(std::size_t{1} << 20, 'a');
  std::string extensionid = LargeText(std::size_t{1} << 20, 'x');
  std::string payload = LargeText(kLarge, 'd');
  EventData event = {&type[0], 0, &appid[0], &extensionid[0], &payload[0], 0, nullptr, nullptr};
  // The agent queues an event only for sessions that have polled.
  bool queued = false;
  EXPECT_TRUE(test_agent::WaitUntil("the event queued for the registration", [&] {
    StatusData status = {};
    DispatchEvent("large", &event, &status);
    EXPECT_EQ(status.error, 0);
    queued = status.message != nullptr && std::strcmp(status.message, "Queued for 1 sessions") == 0;
    FreeStatusData(&status);
    return queued || status.error != 0;
  }));
  ASSERT_TRUE(queued);
  ASSERT_TRUE(AwaitDelivery());
  EventData& got = delivery.event;
  ASSERT_NE(got.type, nullptr);
  ASSERT_NE(got.appid, nullptr);
  ASSERT_NE(got.extensionid, nullptr);
  ASSERT_NE(got.data, nullptr);
  EXPECT_EQ(FirstDifference(got.type, type), "");
  EXPECT_EQ(FirstDifference(got.appid, appid), "");
  EXPECT_EQ(FirstDifference(got.extensionid, extensionid), "");
  EXPECT_EQ(FirstDifference(got.data, payload), "");
  FreeEventData(&got);

  Terminate2();
  EXPECT_TRUE(installed_.AwaitAgentEnd());
}

}  // namespace
