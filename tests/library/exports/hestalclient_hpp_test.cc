// hestalclient.hpp as a C++ host uses it: its owners free what the library
// hands out exactly once (a second free or a missing one is the
// AddressSanitizer tree's to catch), its trampolines keep every function
// alive exactly as long as the library may call it and let no exception
// into the library, and its calls reach the reference agent.
#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "foundation/data/int_value.h"
#include "foundation/data/list_factory.h"
#include "foundation/data/literal.h"
#include "foundation/data/map_factory.h"
#include "foundation/data/mutable_map.h"
#include "foundation/data/string_factory.h"
#include "hestalclient.hpp"
#include "support/host_buffer.h"
#include "support/log_capture.h"
#include "support/reference_agent.h"
#include "support/test_agent.h"
#include "support/thread_ends.h"
#include "support/user_pipes.h"
#include "support/wait.h"

namespace {

namespace data = rzfoundation::data;
using hestalclient::Buffer;
using hestalclient::Event;
using hestalclient::Status;
using hestalclient::Updates;
using rzfoundation::IRZType;
using test_agent::HostString;

// When the function holding a token was destroyed, and how often it had
// been called by then. A token is a count of the function's own, so it
// goes with the last copy of the function.
class Lifetime {
 public:
  std::shared_ptr<int> Token() {
    return std::shared_ptr<int>(new int(0), [this](int* token) {
      delete token;
      std::lock_guard<std::mutex> lock(mutex_);
      callsAtEnd_ = calls_;
      ended_ = true;
      changed_.notify_all();
    });
  }

  void Called() {
    std::lock_guard<std::mutex> lock(mutex_);
    ++calls_;
    changed_.notify_all();
  }

  bool Ended() {
    std::lock_guard<std::mutex> lock(mutex_);
    return ended_;
  }

  // The calls made before the end, once it has come; -1 when it does not.
  int AwaitEnd() {
    std::unique_lock<std::mutex> lock(mutex_);
    EXPECT_TRUE(test_agent::AwaitCondition(changed_, lock, "the function's end",
                                           [this] { return ended_; }));
    return ended_ ? callsAtEnd_ : -1;
  }

  void AwaitCalls(int count) {
    std::unique_lock<std::mutex> lock(mutex_);
    EXPECT_TRUE(test_agent::AwaitCondition(changed_, lock, "the function's calls",
                                           [&] { return calls_ >= count; }));
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int calls_ = 0;
  bool ended_ = false;
  int callsAtEnd_ = -1;
};

// What the failure reporter was told, for the life of a test.
struct Report {
  std::string callback;
  std::string what;
};

class Reports {
 public:
  Reports() {
    {
      std::lock_guard<std::mutex> lock(mutex);
      reports.clear();
    }
    previous_ = hestalclient::SetFailureReporter(&Reports::Keep);
  }
  ~Reports() { hestalclient::SetFailureReporter(previous_); }

  std::vector<Report> Await(std::size_t count) {
    std::unique_lock<std::mutex> lock(mutex);
    EXPECT_TRUE(test_agent::AwaitCondition(arrived, lock, "the reports",
                                           [&] { return reports.size() >= count; }));
    return reports;
  }

 private:
  static void Keep(const char* callback, const char* what) {
    std::lock_guard<std::mutex> lock(mutex);
    reports.push_back({callback, what});
    arrived.notify_all();
  }

  static inline std::mutex mutex;
  static inline std::condition_variable arrived;
  static inline std::vector<Report> reports;
  hestalclient::FailureReporter previous_;
};

// Gone is gone: a test that reads a freed block fails under AddressSanitizer
// as surely as one that frees it twice.
TEST(HestalClientHppTest, ABufferFreesItsStringOnceWhereverItMoves) {
  Buffer first(HostString("one"));
  Buffer second(std::move(first));
  EXPECT_EQ(first.Get(), nullptr);
  EXPECT_FALSE(first.Text());
  EXPECT_EQ(second.Text(), "one");

  Buffer third(HostString("two"));
  third = std::move(second);  // "two" is freed
  EXPECT_EQ(second.Get(), nullptr);
  Buffer& same = third;
  third = std::move(same);
  EXPECT_EQ(third.Text(), "one");

  char* released = third.Release();
  EXPECT_FALSE(third);
  Buffer fourth;
  fourth.Reset(released);
  fourth.Reset(HostString("three"));  // "one" is freed
  EXPECT_STREQ(fourth.Get(), "three");
}

// A record of each kind with every string set, as the library fills it.
void Fill(StatusData& record) { record = {3, HostString("message"), 0}; }
void Fill(EventData& record) {
  record = {HostString("type"), 0, HostString("app"),  HostString("ext"),
            HostString("data"), 4, HostString("poll"), nullptr};
}
void Fill(UpdateExtensionsData& record) { record = {HostString("etag"), 5, HostString("message")}; }

const char* FirstString(const StatusData& record) { return record.message; }
const char* FirstString(const EventData& record) { return record.type; }
const char* FirstString(const UpdateExtensionsData& record) { return record.etag; }

template <class Owner>
class RecordOwnerTest : public ::testing::Test {};
using Owners = ::testing::Types<Status, Event, Updates>;
TYPED_TEST_SUITE(RecordOwnerTest, Owners);

TYPED_TEST(RecordOwnerTest, FreesTheRecordsStringsOnceWhereverItMoves) {
  using Record = std::decay_t<decltype(TypeParam().Get())>;
  Record record;
  Fill(record);
  TypeParam first(record);
  TypeParam second(std::move(first));
  EXPECT_EQ(FirstString(first.Get()), nullptr);
  EXPECT_NE(FirstString(second.Get()), nullptr);

  Fill(record);
  TypeParam third(record);
  third = std::move(second);  // the strings third had are freed
  EXPECT_EQ(FirstString(second.Get()), nullptr);
  TypeParam& same = third;
  third = std::move(same);
  EXPECT_NE(FirstString(third.Get()), nullptr);

  // Emptied for a call to fill it again.
  Record* out = third.Out();
  EXPECT_EQ(FirstString(*out), nullptr);
  Fill(*out);
}

TEST(HestalClientHppTest, TheOwnersViewsShowEveryFieldAndNothingForNull) {
  StatusData statusRecord;
  Fill(statusRecord);
  const Status status(statusRecord);
  EXPECT_FALSE(status.Failed());
  EXPECT_EQ(status.Code(), 3);
  EXPECT_EQ(status.Message(), "message");
  const Status failed(StatusData{0, nullptr, 1});
  EXPECT_TRUE(failed.Failed());
  EXPECT_FALSE(failed.Message());

  EventData eventRecord;
  Fill(eventRecord);
  std::free(std::exchange(eventRecord.extensionid, nullptr));
  const Event event(eventRecord);
  EXPECT_EQ(event.Type(), "type");
  EXPECT_EQ(event.AppId(), "app");
  EXPECT_FALSE(event.ExtensionId());
  EXPECT_EQ(event.Data(), "data");
  EXPECT_EQ(event.PollStatus(), 4);
  EXPECT_EQ(event.PollMessage(), "poll");

  UpdateExtensionsData updatesRecord;
  Fill(updatesRecord);
  const Updates updates(updatesRecord);
  EXPECT_EQ(updates.Code(), 5);
  EXPECT_EQ(updates.Etag(), "etag");
  EXPECT_EQ(updates.Message(), "message");
}

// What a callback throws, and what the reporter is told of it.
struct Thrown {
  const char* name;
  void (*raise)();
  const char* what;
};

const Thrown kThrown[] = {
    {"std::exception", [] { throw std::runtime_error("on purpose"); }, "on purpose"},
    {"something else", [] { throw 7; }, "an exception that is no std::exception"},
};

// The trampolines called as the library calls them: nothing comes out of
// them, the reporter hears of it, and the function is gone after its one
// call, or kept for the next event.
TEST(HestalClientHppTest, ACallbackThatThrowsIsCaughtInItsTrampolineAndReported) {
  Reports reports;
  std::size_t count = 0;
  for (const Thrown& thrown : kThrown) {
    SCOPED_TRACE(thrown.name);
    Lifetime asyncLifetime;
    {
      hestalclient::detail::PendingCalls& pending = hestalclient::detail::Pending();
      std::lock_guard<std::mutex> hold(pending.lock);
      pending.byToken.emplace(thrown.name,
                              std::make_unique<hestalclient::AsyncFunction>(
                                  [&, token = asyncLifetime.Token()](auto, auto, auto) {
                                    asyncLifetime.Called();
                                    thrown.raise();
                                  }));
    }
    const AsyncCallback asyncCallback = &hestalclient::detail::AsyncTrampoline;
    EXPECT_NO_THROW(asyncCallback("svc", thrown.name, "response"));
    EXPECT_EQ(asyncLifetime.AwaitEnd(), 1);
    // A second call finds no function.
    EXPECT_NO_THROW(asyncCallback("svc", thrown.name, "response"));

    Lifetime eventLifetime;
    hestalclient::detail::Registration registration;
    registration.function =
        std::make_shared<hestalclient::EventFunction>([&, token = eventLifetime.Token()](Event) {
          eventLifetime.Called();
          thrown.raise();
        });
    const EventCallback eventCallback = &hestalclient::detail::EventTrampoline;
    EventData record;
    Fill(record);
    EXPECT_NO_THROW(eventCallback(&registration, &record));
    // The strings went to the function's Event, which freed them.
    EXPECT_EQ(record.type, nullptr);
    EXPECT_FALSE(eventLifetime.Ended());
    registration.function.reset();
    EXPECT_EQ(eventLifetime.AwaitEnd(), 1);

    count += 3;
    const std::vector<Report> told = reports.Await(count);
    ASSERT_EQ(told.size(), count);
    EXPECT_EQ(told[count - 3].callback, "InvokeAsync");
    EXPECT_EQ(told[count - 3].what, thrown.what);
    EXPECT_EQ(told[count - 2].callback, "InvokeAsync");
    EXPECT_EQ(told[count - 2].what, "a callback came for a token no call is waiting for");
    EXPECT_EQ(told[count - 1].callback, "RegisterForEvents");
    EXPECT_EQ(told[count - 1].what, thrown.what);
  }
}

data::IRZString* Text(const char* text) { return data::StringWithUTF8(text); }

class HestalClientHppEventsTest : public test_agent::UserPipesTest {
 protected:
  ~HestalClientHppEventsTest() override { hestalclient::Terminate2(); }
};

// An event function that throws on the first of two events of one answer:
// the second still arrives, so the exception never reached the event
// thread, which would have dropped the rest of the answer.
TEST_F(HestalClientHppEventsTest, AnEventFunctionThatThrowsMissesNoLaterEvent) {
  IRZType* events[] = {
      data::MapWithKeysAndValues(RZ_LITERAL("type"), Text("first"), RZ_LITERAL("appid"),
                                 Text("app"), nullptr),
      data::MapWithKeysAndValues(RZ_LITERAL("type"), Text("second"), RZ_LITERAL("appid"),
                                 Text("app"), nullptr),
  };
  data::IRZMutableMap* answer = data::MutableMapWithCapacity(2);
  answer->Put(RZ_LITERAL("status"), data::Int::CreateAutoreleased(0))
      ->Put(RZ_LITERAL("event"), data::ListWithItems(2, events));
  // The poll after the answer is held until Terminate2 cuts it.
  ServeControlPipe(
      test_agent::Script().Greet().Answer({test_agent::Result(answer)}).ReceiveValue().Delay(60));

  Reports reports;
  Lifetime lifetime;
  std::mutex mutex;
  std::vector<std::string> types;
  ASSERT_TRUE(hestalclient::RegisterForEvents("svc", [&, token = lifetime.Token()](Event event) {
    const std::string type(event.Type().value_or("(none)"));
    {
      std::lock_guard<std::mutex> lock(mutex);
      types.push_back(type);
    }
    lifetime.Called();
    if (type == "first") throw std::runtime_error("the first event");
  }));
  lifetime.AwaitCalls(2);
  {
    std::lock_guard<std::mutex> lock(mutex);
    EXPECT_EQ(types, (std::vector<std::string>{"first", "second"}));
  }
  const std::vector<Report> told = reports.Await(1);
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0].callback, "RegisterForEvents");
  EXPECT_EQ(told[0].what, "the first event");

  hestalclient::Terminate2();
  EXPECT_TRUE(lifetime.Ended());
}

TEST_F(HestalClientHppEventsTest, AFailedRegistrationDestroysItsFunctionAtOnce) {
  struct Case {
    const char* name;
    std::string serviceId;
    const char* logged;
  };
  const Case cases[] = {
      {"ill-formed service", "\xC3(", "rzfoundation::base::RZIllegalArgument: decode failed"},
      {"after Terminate2", "svc",
       "rzfoundation::base::RZIllegalState: Tried to aquire CtrlService although terminate is in "
       "progress"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.serviceId == "svc") hestalclient::Terminate2();
    Lifetime lifetime;
    bool registered = true;
    test_agent::ExpectLogged(test_agent::CaptureLog([&] {
                               registered = hestalclient::RegisterForEvents(
                                   c.serviceId, [token = lifetime.Token()](Event) {});
                             }),
                             c.logged);
    EXPECT_FALSE(registered);
    EXPECT_TRUE(lifetime.Ended());
  }
}

TEST_F(HestalClientHppEventsTest, AFailedInvokeAsyncDestroysItsFunctionUncalled) {
  Lifetime lifetime;
  std::optional<std::string> token;
  test_agent::ExpectLogged(
      test_agent::CaptureLog([&] {
        token = hestalclient::InvokeAsync(
            "svc", "fn", "\xC3(",
            [&, kept = lifetime.Token()](auto, auto, auto) { lifetime.Called(); });
      }),
      "rzfoundation::base::RZIllegalArgument: decode failed");
  EXPECT_FALSE(token);
  EXPECT_TRUE(lifetime.Ended());
  EXPECT_EQ(lifetime.AwaitEnd(), 0);
}

// The wrapper's calls against the reference agent, which the first starts.
class HestalClientHppAgentTest : public test_agent::ReferenceAgentTest {
 protected:
  HestalClientHppAgentTest() : ReferenceAgentTest({1, test_agent::kShortHold}) {}
  // Both halves closed, the agent ends.
  void TearDown() override {
    hestalclient::Terminate2();
    hestalclient::Terminate();
    EXPECT_TRUE(installed_.AwaitAgentEnd());
  }
};

TEST_F(HestalClientHppAgentTest, AnInvokeAsyncFunctionIsDestroyedAfterItsSingleCall) {
  test_agent::ThreadEnds callbackThread;
  Lifetime lifetime;
  std::mutex mutex;
  std::string response;
  std::string tokenSeen;
  const std::optional<std::string> token = hestalclient::InvokeAsync(
      "echo", "upper", "hello",
      [&, kept = lifetime.Token()](std::string_view, std::string_view asyncToken,
                                   std::string_view text) {
        callbackThread.NoteCallingThread();
        {
          std::lock_guard<std::mutex> lock(mutex);
          response = text;
          tokenSeen = asyncToken;
        }
        lifetime.Called();
      });
  ASSERT_TRUE(token);
  EXPECT_EQ(lifetime.AwaitEnd(), 1);
  EXPECT_TRUE(callbackThread.AwaitAll());
  std::lock_guard<std::mutex> lock(mutex);
  EXPECT_EQ(response, "HELLO");
  EXPECT_EQ(tokenSeen, *token);
}

TEST_F(HestalClientHppAgentTest, CallsReturnTheAgentsAnswersInOwners) {
  EXPECT_EQ(hestalclient::Invoke("echo", "reverse", "abc"), "cba");
  std::optional<std::string> failed = "not called";
  test_agent::ExpectLogged(
      test_agent::CaptureLog([&] { failed = hestalclient::Invoke("echo", "upper", "\xC3("); }),
      "rzfoundation::base::RZIllegalArgument: decode failed");
  EXPECT_FALSE(failed);

  const Status connected = hestalclient::VUQConnect("hpp-service", true);
  ASSERT_FALSE(connected.Failed());
  EXPECT_EQ(connected.Code(), 0);
  ASSERT_TRUE(connected.Message());
  const Status disconnected =
      hestalclient::VUQDisconnect("hpp-service", std::string(*connected.Message()));
  EXPECT_EQ(disconnected.Code(), 0);
  EXPECT_EQ(disconnected.Message(), "Disconnected");

  const Updates updates =
      hestalclient::CheckForUpdates("hpp-service", "https://updates.invalid/feed", "old");
  EXPECT_EQ(updates.Code(), 0);
  ASSERT_TRUE(updates.Etag());
  EXPECT_EQ(updates.Etag()->substr(0, 4), "yav-");
}

// A dispatched event comes back to the registration through the wrapper,
// which keeps the function until Terminate2 and destroys it then.
TEST_F(HestalClientHppAgentTest, EventsArriveThroughTheWrapperUntilTerminate2) {
  Lifetime lifetime;
  std::mutex mutex;
  std::vector<Event> received;
  ASSERT_TRUE(
      hestalclient::RegisterForEvents("hpp-service", [&, kept = lifetime.Token()](Event event) {
        {
          std::lock_guard<std::mutex> lock(mutex);
          received.push_back(std::move(event));
        }
        lifetime.Called();
      }));

  // The agent queues an event only for sessions that have polled.
  const hestalclient::OutgoingEvent event = {"hpp", "app", "ext", "payload"};
  bool failed = false;
  EXPECT_TRUE(test_agent::WaitUntil("the event queued for the registration", [&] {
    const Status status = hestalclient::DispatchEvent("hpp-service", event);
    failed = status.Failed() || status.Code() != 0;
    return failed || status.Message() == "Queued for 1 sessions";
  }));
  ASSERT_FALSE(failed);
  lifetime.AwaitCalls(1);
  {
    std::lock_guard<std::mutex> lock(mutex);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].Type(), "hpp");
    EXPECT_EQ(received[0].AppId(), "app");
    EXPECT_EQ(received[0].ExtensionId(), "ext");
    EXPECT_EQ(received[0].Data(), "payload");
  }
  EXPECT_FALSE(lifetime.Ended());

  hestalclient::Terminate2();
  EXPECT_TRUE(lifetime.Ended());
}

}  // namespace
