// RegisterForEvents, DispatchEvent and CheckForUpdates as a host calls them:
// against a test agent on the control pipe, and once against the reference
// agent that the library starts itself.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/base/checked_cast.h"
#include "foundation/data/int_value.h"
#include "foundation/data/list_factory.h"
#include "foundation/data/literal.h"
#include "foundation/data/map.h"
#include "foundation/data/map_factory.h"
#include "foundation/data/mutable_map.h"
#include "foundation/data/string.h"
#include "foundation/data/string_factory.h"
#include "foundation/system/environment.h"
#include "hestalclient.h"
#include "support/event_sink.h"
#include "support/host_event.h"
#include "support/log_capture.h"
#include "support/reference_agent.h"
#include "support/requests_received.h"
#include "support/settable_answer.h"
#include "support/test_agent.h"
#include "support/user_pipes.h"
#include "support/wait.h"

namespace {

namespace data = rzfoundation::data;
using rzfoundation::IRZType;
using rzfoundation::system::IRZEnvironment;
using test_agent::CaptureLog;
using test_agent::CountErrorLines;
using test_agent::EventSink;
using test_agent::ExpectLogged;
using test_agent::Script;
using test_agent::TestAgent;

// Far below the 20.1 s of a back-off and the hold of a poll, far above a
// prompt return.
constexpr auto kPrompt = std::chrono::seconds(10);
constexpr double kHoldSeconds = 60.0;

data::IRZString* Text(const char* text) { return data::StringWithUTF8(text); }

// The maps of the requests an agent has read, over all its connections.
std::vector<data::IRZMap*> ParamsReceived(const TestAgent& agent) {
  std::vector<data::IRZMap*> params;
  for (const test_agent::Received& request : test_agent::RequestsReceived(agent)) {
    // The received requests are a temporary of this loop, so each map is retained and autoreleased
    // to stay valid for the caller after the loop.
    params.push_back(
        IRZType::AutoRelease(IRZType::Retain(test_agent::ParamsOf(request.value.Get()))));
  }
  return params;
}

std::string StringIn(const data::IRZMap* map, const char* key) {
  // A missing key gives null, which passes through the cast and becomes "(absent)", so it cannot
  // be confused with an empty string.
  auto* value = rzfoundation::CheckedCast<data::IRZString>(map->Get(Text(key)));
  return value != nullptr ? value->GetUTF8() : "(absent)";
}

class EventsTest : public test_agent::UserPipesTest {
 protected:
  // The manager closes its connections before the agent goes.
  ~EventsTest() override { Terminate2(); }

  // Answers every request with the results set last.
  TestAgent& ServeAnswers() { return ServeControlPipe(answer_.Serving()); }
  // Can be called while the agent is already serving, so a table of cases needs only one agent.
  void SetAnswer(data::IRZMap* results) { answer_.Set(results); }

  test_agent::SettableAnswer answer_;
  // Outlives the event thread, which Terminate2 ends.
  EventSink sink_;
  // Starts with a type and an appid only; tests add the optional strings by pointing the event at
  // them.
  test_agent::HostEvent host_;
};

TEST_F(EventsTest, DispatchSendsScopeZeroAndOnlyTheStringsGiven) {
  TestAgent& agent = ServeAnswers();
  SetAnswer(
      data::MapWithKeysAndValues(RZ_LITERAL("status"), data::Int::CreateAutoreleased(0), nullptr));
  // A value other than zero, to show that the scope of the host's record is not what travels.
  host_.event.scope = 7;
  StatusData status = {};
  DispatchEvent("svc", &host_.event, &status);
  host_.event.extensionid = host_.extensionid;
  host_.event.data = host_.data;
  DispatchEvent("svc", &host_.event, &status);
  EXPECT_EQ(status.error, 0);

  const std::vector<data::IRZMap*> params = ParamsReceived(agent);
  ASSERT_EQ(params.size(), 2u);
  // Session ids begin with the process id and a dot; what follows differs and is not compared.
  const std::string sessionPrefix = std::to_string(IRZEnvironment::Shared()->GetProcessId()) + ".";
  for (std::size_t i = 0; i < params.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(params[i]->GetCount(), 2);
    EXPECT_EQ(StringIn(params[i], "qor.serviceId"), "svc");
    auto* event = rzfoundation::CheckedCast<data::IRZMap>(params[i]->Get(Text("event")));
    ASSERT_NE(event, nullptr);
    // Type, appid, scope and sessionid make 4; extensionid and data make it 6 in the second
    // request. A null string is left out, not sent as empty.
    EXPECT_EQ(event->GetCount(), i == 0 ? 4 : 6);
    EXPECT_EQ(StringIn(event, "type"), "click");
    EXPECT_EQ(StringIn(event, "appid"), "app");
    EXPECT_EQ(StringIn(event, "extensionid"), i == 0 ? "(absent)" : "ext");
    EXPECT_EQ(StringIn(event, "data"), i == 0 ? "(absent)" : "payload");
    IRZType* scope = event->Get(Text("scope"));
    ASSERT_NE(scope, nullptr);
    // Compared as an integer object, so a scope sent as the text "0" would not pass.
    EXPECT_TRUE(scope->Equals(data::Int::CreateAutoreleased(0)));
    // Searching backwards from position 0 can match only at the start, which makes this a test for
    // the prefix.
    EXPECT_EQ(StringIn(event, "sessionid").rfind(sessionPrefix, 0), 0u);
  }
}

TEST_F(EventsTest, CheckForUpdatesSendsTheEtagArgumentUnderEtag) {
  TestAgent& agent = ServeAnswers();
  SetAnswer(
      data::MapWithKeysAndValues(RZ_LITERAL("status"), data::Int::CreateAutoreleased(0), nullptr));
  UpdateExtensionsData result = {};
  CheckForUpdates("svc", "https://updates.invalid/feed", "etag-1", &result);
  EXPECT_EQ(result.status, 0);

  const std::vector<data::IRZMap*> params = ParamsReceived(agent);
  ASSERT_EQ(params.size(), 1u);
  // The service id, the etag and the update URL, and nothing else.
  EXPECT_EQ(params[0]->GetCount(), 3);
  EXPECT_EQ(StringIn(params[0], "qor.serviceId"), "svc");
  EXPECT_EQ(StringIn(params[0], "etag"), "etag-1");
  EXPECT_EQ(StringIn(params[0], "updateurl"), "https://updates.invalid/feed");
}

// An answer of the agent, the outcome the host sees and the log line it
// leaves.
struct RecordCase {
  const char* name;
  // Null in this and the next two fields means that the answer does not contain the key at all.
  IRZType* status;
  IRZType* message;
  IRZType* etag;
  std::int32_t expectedStatus;
  // kCallers where the field keeps what the caller put there.
  const char* expectedMessage;
  const char* expectedEtag;
  // Used by the dispatch cases only, as the update record has no such field.
  std::int32_t expectedError;
  // Of the one ERROR line; null when nothing is logged.
  const char* logged;
};

// Recognized by its address and not by its text, so a copy with the same words would not count as
// untouched.
char kCallers[] = "the caller's";

data::IRZMap* AnswerOf(const RecordCase& c) {
  data::IRZMutableMap* results = data::MutableMapWithCapacity(3);
  if (c.status != nullptr) results->Put(RZ_LITERAL("status"), c.status);
  if (c.message != nullptr) results->Put(RZ_LITERAL("message"), c.message);
  if (c.etag != nullptr) results->Put(RZ_LITERAL("etag"), c.etag);
  return results;
}

void ExpectText(const char* field, const char* expected) {
  // For these two the pointer itself is compared: null must be null, and the caller's buffer must
  // be the very same one.
  if (expected == nullptr || expected == kCallers) {
    EXPECT_EQ(field, expected);
  } else {
    EXPECT_STREQ(field, expected);
  }
}

TEST_F(EventsTest, DispatchRecordTakesStatusAndAMessageOnlyWhenSent) {
  // A status of the wrong type fails the call before the message is taken, so "queued" does not
  // reach the record although it was sent.
  const RecordCase cases[] = {
      {"status and message", data::Int::CreateAutoreleased(3), Text("queued"), nullptr, 3, "queued",
       nullptr, 9, nullptr},
      {"no message", data::Int::CreateAutoreleased(2), nullptr, nullptr, 2, kCallers, nullptr, 9,
       nullptr},
      {"status as text", Text("0"), Text("queued"), nullptr, -1, kCallers, nullptr, 1,
       "rzfoundation::base::RZBadCast: "},
      {"no status", nullptr, Text("queued"), nullptr, -1, kCallers, nullptr, 1,
       "rzfoundation::base::RZNullPtr: \r\n"},
  };
  ServeAnswers();
  for (const RecordCase& c : cases) {
    SCOPED_TRACE(c.name);
    SetAnswer(AnswerOf(c));
    // Filled with values that no answer contains, so a field that was not written can be told
    // apart. On success error stays 9; on failure it becomes 1 and status stays -1.
    StatusData status = {-1, kCallers, 9};
    ExpectLogged(CaptureLog([&] { DispatchEvent("svc", &host_.event, &status); }), c.logged);
    EXPECT_EQ(status.status, c.expectedStatus);
    EXPECT_EQ(status.error, c.expectedError);
    ExpectText(status.message, c.expectedMessage);
    // Only a message from the library may be freed; kCallers is a static array.
    if (status.message != kCallers) FreeStatusData(&status);
  }
}

TEST_F(EventsTest, UpdateRecordTakesEveryFieldAndNullForWhatIsNotSent) {
  // Unlike a dispatch, a successful check overwrites strings that were not sent with null. A
  // failed one sets status to 1 and leaves both strings alone.
  const RecordCase cases[] = {
      {"all fields", data::Int::CreateAutoreleased(0), Text("Update available"), Text("yav-1"), 0,
       "Update available", "yav-1", 0, nullptr},
      {"status only", data::Int::CreateAutoreleased(5), nullptr, nullptr, 5, nullptr, nullptr, 0,
       nullptr},
      {"status as text", Text("0"), Text("m"), Text("yav-1"), 1, kCallers, kCallers, 0,
       "rzfoundation::base::RZBadCast: "},
  };
  ServeAnswers();
  for (const RecordCase& c : cases) {
    SCOPED_TRACE(c.name);
    SetAnswer(AnswerOf(c));
    UpdateExtensionsData result = {kCallers, -1, kCallers};
    ExpectLogged(CaptureLog([&] { CheckForUpdates("svc", "https://u.invalid", "e", &result); }),
                 c.logged);
    EXPECT_EQ(result.status, c.expectedStatus);
    ExpectText(result.message, c.expectedMessage);
    ExpectText(result.etag, c.expectedEtag);
    // Looking at etag is enough: success replaces both strings, failure neither, so a mixture of
    // the caller's and the library's does not occur.
    if (result.etag != kCallers) FreeUpdateExtensionsData(&result);
  }
}

TEST_F(EventsTest, RegistrationWithoutHandlerOrCallbackFailsWithoutAThread) {
  struct Case {
    const char* name;
    bool record;
    bool callback;
    bool handler;
    const char* serviceId;
    const char* logged;
  };
  const Case cases[] = {
      {"no handler record", false, true, true, "svc", "rzfoundation::base::RZNullPtr: \r\n"},
      {"no callback", true, false, true, "svc", "rzfoundation::base::RZNullPtr: \r\n"},
      {"no handler", true, true, false, "svc",
       "rzfoundation::base::RZIllegalArgument: RegisterForEventsRequest called without callback "
       "handler\r\n"},
      {"no service", true, true, true, nullptr, "rzfoundation::base::RZNullPtr: \r\n"},
  };
  TestAgent& agent = ServeAnswers();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A copy, so that clearing a field for one case leaves the sink's own record intact for the
    // next.
    EventHandler handler = *sink_.Handler();
    if (!c.callback) handler.callback = nullptr;
    if (!c.handler) handler.handler = nullptr;
    StatusData status = {};
    ExpectLogged(
        CaptureLog([&] { RegisterForEvents(c.serviceId, c.record ? &handler : nullptr, &status); }),
        c.logged);
    EXPECT_EQ(status.error, 1);
    // Apart from error, the record must stay as it was initialized.
    EXPECT_EQ(status.status, 0);
    EXPECT_EQ(status.message, nullptr);
  }
  // Called before counting, so that no event thread can still open a connection afterwards.
  Terminate2();
  EXPECT_EQ(agent.ConnectionCount(), 0);
}

// An answer without events is followed at once by the next poll on the same
// connection; the events of the next answer arrive in order, each string a
// copy of its own; Terminate2 breaks off the poll that follows.
TEST_F(EventsTest, EventsArriveInOrderAndTerminate2EndsAPollUnderWay) {
  data::IRZMutableMap* empty = data::MutableMapWithCapacity(2);
  // Has a status but no "event" entry, which is an answer without events and not an error.
  empty->Put(RZ_LITERAL("status"), data::Int::CreateAutoreleased(0));
  IRZType* events[] = {
      data::MapWithKeysAndValues(RZ_LITERAL("type"), Text("first"), RZ_LITERAL("appid"),
                                 Text("app-1"), RZ_LITERAL("extensionid"), Text("ext-1"),
                                 RZ_LITERAL("data"), Text("data-1"), RZ_LITERAL("other"),
                                 Text("ignored"), nullptr),
      data::MapWithKeysAndValues(RZ_LITERAL("type"), Text("second"), RZ_LITERAL("appid"),
                                 Text("app-2"), nullptr),
  };
  data::IRZMutableMap* full = data::MutableMapWithCapacity(3);
  // Status and message belong to the answer as a whole, yet each delivered event carries them,
  // which is why "ok" is expected twice below.
  full->Put(RZ_LITERAL("status"), data::Int::CreateAutoreleased(0))
      ->Put(RZ_LITERAL("message"), Text("ok"))
      ->Put(RZ_LITERAL("event"), data::ListWithItems(2, events));
  // Answers two polls, then reads a third and holds it for a minute, so that Terminate2 finds one
  // under way.
  TestAgent& agent = ServeControlPipe(Script()
                                          .Greet()
                                          .Answer({test_agent::Result(empty)})
                                          .Answer({test_agent::Result(full)})
                                          .ReceiveValue()
                                          .Delay(kHoldSeconds));
  StatusData status = {};
  ::testing::internal::CaptureStderr();
  RegisterForEvents("svc", sink_.Handler(), &status);
  const std::vector<EventData> delivered = sink_.Await(2);
  // Without this wait Terminate2 might run before the last poll is sent, and the interruption
  // would go untested.
  ASSERT_TRUE(agent.AwaitReceived(0, 5));
  const auto start = std::chrono::steady_clock::now();
  Terminate2();
  EXPECT_LT(std::chrono::steady_clock::now() - start, kPrompt);
  // Taken after Terminate2, so that the log also covers the broken-off poll, which must not count
  // as an error.
  const std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(CountErrorLines(log), 0) << log;
  EXPECT_EQ(status.error, 0);
  // All polls share one connection; an empty answer must not lead to a reconnection.
  EXPECT_EQ(agent.ConnectionCount(), 1);

  ASSERT_EQ(delivered.size(), 2u);
  // Columns are type, appid, extensionid and data. Strings missing from the answer must arrive as
  // null.
  const char* expected[2][4] = {{"first", "app-1", "ext-1", "data-1"},
                                {"second", "app-2", nullptr, nullptr}};
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    const EventData& event = delivered[i];
    ExpectText(event.type, expected[i][0]);
    ExpectText(event.appid, expected[i][1]);
    ExpectText(event.extensionid, expected[i][2]);
    ExpectText(event.data, expected[i][3]);
    ExpectText(event.message, "ok");
    EXPECT_EQ(event.status, 0);
    EXPECT_EQ(event.scope, 0);
    EXPECT_EQ(event.reserved, nullptr);
  }
  // Both are kept until the end of the test: a string shared between them
  // would be freed twice.
  EXPECT_NE(delivered[0].message, delivered[1].message);
}

// The reference agent, started by the library: a dispatched event reaches
// the registration of the same service, an update check is answered, and
// the agent ends once Terminate2 has closed the library's connections. The
// agent's short hold ends the poll that Terminate2 left behind.
class EventsWithAgentTest : public test_agent::ReferenceAgentTest {
 protected:
  EventsWithAgentTest() : ReferenceAgentTest({1, test_agent::kShortHold}) {}
  ~EventsWithAgentTest() override { Terminate2(); }

  EventSink sink_;
};

TEST_F(EventsWithAgentTest, DispatchedEventArrivesAndTheAgentEndsAfterTerminate2) {
  StatusData registration = {};
  RegisterForEvents("e2e-service", sink_.Handler(), &registration);
  ASSERT_EQ(registration.error, 0);

  char type[] = "e2e";
  char appid[] = "app";
  char extensionid[] = "ext";
  char payload[] = "payload";
  EventData event = {type, 0, appid, extensionid, payload, 0, nullptr, nullptr};
  ASSERT_TRUE(test_agent::DispatchOncePolled("e2e-service", &event));
  const std::vector<EventData> delivered = sink_.Await(1);
  ASSERT_EQ(delivered.size(), 1u);
  ExpectText(delivered[0].type, "e2e");
  ExpectText(delivered[0].appid, "app");
  ExpectText(delivered[0].extensionid, "ext");
  ExpectText(delivered[0].data, "payload");

  UpdateExtensionsData update = {};
  CheckForUpdates("e2e-service", "https://updates.invalid/feed", "old", &update);
  EXPECT_EQ(update.status, 0);
  ASSERT_NE(update.etag, nullptr);
  EXPECT_EQ(std::string(update.etag).rfind("yav-", 0), 0u) << update.etag;
  FreeUpdateExtensionsData(&update);

  Terminate2();
  EXPECT_TRUE(installed_.AwaitAgentEnd());
}

}  // namespace
