#include "foundation/ncomm/service.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <future>
#include <ostream>
#include <string>
#include <thread>
#include <typeinfo>
#include <utility>
#include <vector>

#include "agent_fixture.h"
#include "described.h"
#include "foundation/base/checked_cast.h"
#include "foundation/base/exception.h"
#include "foundation/data/list_factory.h"
#include "foundation/data/map_factory.h"
#include "foundation/data/nil.h"
#include "foundation/io/memory_channel.h"
#include "foundation/io/raised_message.h"
#include "foundation/io/serializer.h"
#include "foundation/io/unbacked_items.h"
#include "foundation/ncomm/listener.h"
#include "foundation/ncomm/nc_exception.h"
#include "foundation/ncomm/result.h"
#include "foundation/system/sys_error.h"
#include "support/marker_forms.h"
#include "support/wait.h"

namespace rzfoundation {
namespace ncomm {
namespace {

using io::RaisedMessage;
using test_agent::Progress;
using test_agent::Response;
using test_agent::Result;

IRZType* EmptyMap() { return data::MapWithKeysAndValues(nullptr, nullptr); }

// {"key" → value}, autoreleased.
data::IRZMap* KeyMap(const char* value) {
  return data::MapWithKeysAndValues(RZ_LITERAL("key"), data::StringWithUTF8(value), nullptr);
}

// The value of "key" in the results of a request made with Request(...,
// "key", value).
std::string KeyOf(const data::IRZMap* map) {
  return CheckedCast<data::IRZString>(map->Get(RZ_LITERAL("key")))->GetUTF8();
}

std::string Answered(INCResult* result) { return KeyOf(result->GetResults()); }

std::string KeyOfRequest(const test_agent::Received& received) {
  return KeyOf(ParamsOf(received.value.Get()));
}

// A request for "key" → value executed on a thread of its own.
class BackgroundRequest {
 public:
  BackgroundRequest(INCService* service, const char* value)
      : thread_([this, service, value] { Run(service, value); }) {}
  // Joins when Outcome was not called, for instance after a failed ASSERT, because destroying a
  // joinable std::thread ends the process.
  ~BackgroundRequest() {
    if (thread_.joinable()) thread_.join();
  }

  // Waits for the end: the answered value, or the failure's class and text.
  std::string Outcome() {
    // The join also makes the thread's write to outcome_ visible here. It allows one call only:
    // joining the same thread twice raises std::system_error.
    thread_.join();
    return outcome_;
  }

 private:
  void Run(INCService* service, const char* value) {
    // Autoreleased objects of this thread need a scope of its own. The outcome is kept as
    // std::string and so outlives that scope.
    base::AutoReleaseScope scope;
    // An exception that leaves a thread function ends the process, so a failure is turned into
    // text here, in the form that Failure builds.
    try {
      outcome_ = Answered(service->Execute(Request("call", "key", value)));
    } catch (const base::RZException& exception) {
      outcome_ = std::string(typeid(exception).name()) + ": " + exception.Message()->GetUTF8();
    }
  }

  // Declared before thread_ because members are constructed in declaration order and the new
  // thread may write here at once.
  std::string outcome_;
  std::thread thread_;
};

std::string Failure(const std::type_info& type, const char* message) {
  return std::string(type.name()) + ": " + message;
}

const char kDisposed[] = "NCService already disposed.";

using ServiceTest = AgentTest;

TEST_F(ServiceTest, CreationChecksItsArguments) {
  struct Case {
    const char* name;
    bool withFactory;
    std::int32_t maxConnections;
    std::int32_t maxRequests;
    const char* message;
  };
  // Zero is refused for connections but accepted for requests, as the creation with 1 and 0 below
  // shows. The last row breaks both rules and expects the message about connections.
  const Case cases[] = {
      {"NoConnections", true, 0, 0, "maxConnections <= 0"},
      {"NegativeConnections", true, -1, 0, "maxConnections <= 0"},
      {"NegativeRequests", true, 1, -1, "maxRequests < 0"},
      {"ConnectionsCheckedFirst", true, 0, -1, "maxConnections <= 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(RaisedMessage<base::RZIllegalArgument>(
                  [&] { NCService::Create(Factory(), c.maxConnections, c.maxRequests); }),
              c.message);
  }
  EXPECT_THROW(NCService::Create(nullptr, 1, 0), base::RZNullPtr);
  EXPECT_TRUE(NCService::Create(Factory(), 1, 0)->IsOpen());
}

TEST_F(ServiceTest, OpensNothingBeforeTheFirstRequest) {
  StartAgent(Script().Greet().Serve(Echo));
  NCService* service = NCService::Create(Factory(), 5, 0);
  // The null request must be refused without opening a connection: the agent is ready, yet its
  // count has to stay 0.
  EXPECT_THROW(service->Execute(nullptr), base::RZNullPtr);
  service->Dispose(false);
  EXPECT_EQ(Agent().ConnectionCount(), 0);
}

TEST_F(ServiceTest, DisposedServiceRefusesRequests) {
  NCService* service = NCService::Create(Factory(), 1, 0);
  service->Dispose(false);
  // A repeated disposal, even with the other flag, must return without raising.
  service->Dispose(true);
  EXPECT_FALSE(service->IsOpen());
  EXPECT_EQ(RaisedMessage<base::RZIllegalState>(
                [&] { service->Execute(Request("call", "key", "value")); }),
            kDisposed);
}

// With one connection allowed, a count left behind by the failure would
// make the second request wait for ever.
TEST_F(ServiceTest, FailedOpeningLeavesThePoolAsItWas) {
  NCService* service = NCService::Create(Factory(), 1, 0);
  // No agent runs yet, so there is no pipe to open. The agent starts only after this failure.
  EXPECT_THROW(service->Execute(Request("call", "key", "absent")), io::RZFileNotFound);
  StartAgent(Script().Greet().Serve(Echo));
  EXPECT_EQ(Answered(service->Execute(Request("call", "key", "present"))), "present");
  EXPECT_EQ(Agent().ConnectionCount(), 1);
}

// The request is refused before any byte of it is sent, and its connection
// is let go, so that the next request has one to itself.
TEST_F(ServiceTest, RequestTooLongForTheWireLeavesTheServiceWorking) {
  StartAgent(Script().Greet().Serve(Echo));
  NCService* service = NCService::Create(Factory(), 1, 0);
  {
    // Its objects go with it, the connection's serializer among them.
    base::AutoReleaseScope scope;
    RZRef<io::UnbackedData> huge(new io::UnbackedData(std::uint64_t{1} << 32));
    NCRequest* tooLong = NCRequest::Create(RZ_LITERAL("call"));
    tooLong->GetParams()->Put(RZ_LITERAL("key"), huge.Get());
    EXPECT_EQ(RaisedMessage<base::RZIllegalArgument>([&] { service->Execute(tooLong); }),
              "byte data of 4294967296 bytes is longer than the 2147483644 bytes an item may hold");
  }
  EXPECT_EQ(Answered(service->Execute(Request("call", "key", "next"))), "next");
  ASSERT_TRUE(Agent().AwaitEnd(0));
  const ConnectionRecord record = Agent().Record(0);
  EXPECT_EQ(record.failure, "");
  EXPECT_EQ(record.received.size(), 2u);
  EXPECT_EQ(record.rest, ClosingValue());
  EXPECT_EQ(Agent().ConnectionCount(), 2);
}

TEST_F(ServiceTest, OneConnectionIsSharedInTurn) {
  // The delay keeps the first request on the connection while the second one starts. With a limit
  // of 1 the second cannot open another.
  StartAgent(
      Script().Greet().ReceiveValue().Delay(0.3).SendValue(Result(KeyMap("first"))).Serve(Echo));
  NCService* service = NCService::Create(Factory(), 1, 0);
  BackgroundRequest first(service, "first");
  // Three entries mean that the first request has arrived. Without this wait the second thread
  // could take the connection first.
  ASSERT_TRUE(Agent().AwaitReceived(0, 3));
  // Waits for the connection that the first request holds.
  BackgroundRequest second(service, "second");
  EXPECT_EQ(first.Outcome(), "first");
  EXPECT_EQ(second.Outcome(), "second");
  EXPECT_EQ(Agent().ConnectionCount(), 1);
  const ConnectionRecord record = Agent().Record(0);
  // Two entries before the first request plus two requests make 4, which puts the second request
  // at index 3.
  ASSERT_EQ(record.received.size(), 4u);
  EXPECT_EQ(KeyOfRequest(record.received[3]), "second");
}

TEST_F(ServiceTest, RequestLimitOfOneClosesEachConnectionAfterItsRequest) {
  StartAgent(Script().Greet().Serve(Echo));
  // Two connections are allowed, but these requests run one after another, so it is the limit of
  // one request that leads to three connections.
  NCService* service = NCService::Create(Factory(), 2, 1);
  const char* const values[] = {"a", "b", "c"};
  for (const char* value : values) {
    base::AutoReleaseScope scope;
    EXPECT_EQ(Answered(service->Execute(Request("call", "key", value))), value);
  }
  ASSERT_EQ(Agent().ConnectionCount(), 3);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    // Execute may return before the agent has seen the close, so the record is read only after the
    // connection's end.
    ASSERT_TRUE(Agent().AwaitEnd(i));
    const ConnectionRecord record = Agent().Record(i);
    ASSERT_EQ(record.received.size(), 3u);
    EXPECT_EQ(KeyOfRequest(record.received[2]), values[i]);
    EXPECT_EQ(record.rest, ClosingValue());
  }
}

TEST_F(ServiceTest, RequestLimitOfThreeRetiresTheConnectionAfterTheThird) {
  StartAgent(Script().Greet().Serve(Echo));
  NCService* service = NCService::Create(Factory(), 1, 3);
  for (const char* value : {"a", "b", "c", "d"}) {
    base::AutoReleaseScope scope;
    EXPECT_EQ(Answered(service->Execute(Request("call", "key", value))), value);
  }
  ASSERT_EQ(Agent().ConnectionCount(), 2);
  ASSERT_TRUE(Agent().AwaitEnd(0));
  const ConnectionRecord retired = Agent().Record(0);
  // Two entries plus the three allowed requests make 5, so the last one served, "c", is at index
  // 4.
  ASSERT_EQ(retired.received.size(), 5u);
  EXPECT_EQ(KeyOfRequest(retired.received[4]), "c");
  EXPECT_EQ(retired.rest, ClosingValue());

  const ConnectionRecord current = Agent().Record(1);
  ASSERT_EQ(current.received.size(), 3u);
  EXPECT_EQ(KeyOfRequest(current.received[2]), "d");
  // "d" is the first of three requests allowed here, so this connection stays open until the
  // disposal below.
  EXPECT_FALSE(current.ended);
  service->Dispose(false);
  ASSERT_TRUE(Agent().AwaitEnd(1));
  EXPECT_EQ(Agent().Record(1).rest, ClosingValue());
}

// The first connection answers its first request only once the test lets
// it; every other answer is at once.
std::vector<Script> SlowFirstConnection() {
  // One script for each connection, in the order in which they are opened.
  return {
      Script().Greet().ReceiveValue().WaitForSignal().SendValue(Result(KeyMap("slow"))).Serve(Echo),
      Script().Greet().Serve(Echo)};
}

TEST_F(ServiceTest, ReusesTheConnectionReturnedLast) {
  StartAgent(SlowFirstConnection());
  NCService* service = NCService::Create(Factory(), 2, 0);
  BackgroundRequest slow(service, "slow");
  // Connection 0 is now busy with "slow", so "quick" has to open connection 1.
  ASSERT_TRUE(Agent().AwaitReceived(0, 3));
  EXPECT_EQ(Answered(service->Execute(Request("call", "key", "quick"))), "quick");
  Agent().Signal();
  // Outcome joins the thread, so connection 0 is back in the pool by now, and later than
  // connection 1. That makes it the one expected to serve "next".
  EXPECT_EQ(slow.Outcome(), "slow");

  EXPECT_EQ(Answered(service->Execute(Request("call", "key", "next"))), "next");
  EXPECT_EQ(Agent().ConnectionCount(), 2);
  const ConnectionRecord record = Agent().Record(0);
  // Connection 0 holds two entries, "slow" and "next", which makes 4; connection 1 holds two
  // entries and "quick", which makes 3.
  ASSERT_EQ(record.received.size(), 4u);
  EXPECT_EQ(KeyOfRequest(record.received[3]), "next");
  EXPECT_EQ(Agent().Record(1).received.size(), 3u);
}

TEST_F(ServiceTest, DisposeWithoutForceLetsTheRequestFinish) {
  StartAgent(SlowFirstConnection());
  NCService* service = NCService::Create(Factory(), 2, 0);
  BackgroundRequest slow(service, "slow");
  ASSERT_TRUE(Agent().AwaitReceived(0, 3));
  {
    base::AutoReleaseScope scope;
    EXPECT_EQ(Answered(service->Execute(Request("call", "key", "quick"))), "quick");
  }
  // Atomic because the disposer thread writes it while the test thread reads it.
  std::atomic<bool> disposed{false};
  // Dispose(false) blocks until the busy connection is done, so it gets its own thread and leaves
  // the test thread free to signal the agent.
  std::thread disposer([&] {
    service->Dispose(false);
    disposed = true;
  });
  while (service->IsOpen()) std::this_thread::yield();
  // The idle connection goes at once; the busy one is still waited for.
  ASSERT_TRUE(Agent().AwaitEnd(1));
  EXPECT_EQ(Agent().Record(1).rest, ClosingValue());
  EXPECT_FALSE(disposed);

  // Must come before both joins: without the signal the slow request is never answered, and the
  // disposer would wait for it for ever.
  Agent().Signal();
  EXPECT_EQ(slow.Outcome(), "slow");
  disposer.join();
  ASSERT_TRUE(Agent().AwaitEnd(0));
  EXPECT_EQ(Agent().Record(0).rest, ClosingValue());
}

TEST_F(ServiceTest, DisposeWithForceCutsTheRequest) {
  // The request is never answered.
  StartAgent(Script().Greet().ReceiveValue());
  NCService* service = NCService::Create(Factory(), 1, 0);
  BackgroundRequest cut(service, "cut");
  // The request has to reach the agent first; otherwise the disposal could refuse it with the
  // kDisposed text, which is the outcome excluded below.
  ASSERT_TRUE(Agent().AwaitReceived(0, 3));
  BackgroundRequest waiting(service, "waiting");
  service->Dispose(true);

  // Nothing waits for the second thread to reach the pool, so the disposal may come before its
  // Execute or during it. Both must end in the same failure.
  EXPECT_EQ(waiting.Outcome(), Failure(typeid(base::RZIllegalState), kDisposed));
  // With the pipe's own error, whichever the system gives for a cut pipe.
  const std::string outcome = cut.Outcome();
  EXPECT_NE(outcome, "cut");
  EXPECT_EQ(outcome.find(kDisposed), std::string::npos) << outcome;
  ASSERT_TRUE(Agent().AwaitEnd(0));
  // The pipe was cut before the closing value could go.
  EXPECT_EQ(Agent().Record(0).rest, "");
}

// The opening of a connection holds the service's monitor for as long as
// the agent takes; a Dispose by force still cuts it at once, wherever the
// agent fell silent, and a request waiting for a connection learns the
// service is gone. Without the cut, Dispose would wait for the opening's
// two minutes.
TEST_F(ServiceTest, DisposeWithForceCutsAnOpeningUnderWay) {
  const struct {
    const char* silentAt;
    // What the agent has received once the client waits.
    std::size_t received;
  } cases[] = {{"the tag", 1}, {"the handshake reply", 2}};
  StartAgent({Script().ReceiveBytes(8).WaitForSignal(),
              Script().ReceiveBytes(8).SendBytes(StreamTag()).ReceiveValue().WaitForSignal()});
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(cases[i].silentAt);
    NCService* service = NCService::Create(Factory(), 1, 0);
    BackgroundRequest opening(service, "opening");
    ASSERT_TRUE(Agent().AwaitReceived(i, cases[i].received));
    BackgroundRequest waiting(service, "waiting");

    std::future<void> disposal =
        std::async(std::launch::async, [service] { service->Dispose(true); });
    ASSERT_EQ(disposal.wait_for(test_agent::kPatience), std::future_status::ready);
    EXPECT_NE(opening.Outcome(), "opening");
    EXPECT_EQ(waiting.Outcome(), Failure(typeid(base::RZIllegalState), kDisposed));
    EXPECT_EQ(Agent().ConnectionCount(), i + 1);
  }
  Agent().Signal();
  EXPECT_TRUE(Agent().AwaitEnd(1));
}

// An answer that was read completely leaves the stream in step, so the
// connection serves the next request.
struct FailedAnswer {
  const char* name;
  // A function rather than a ready object, so that the message is built while the test runs and
  // not during static initialization.
  std::function<IRZType*()> message;
  // The result of typeid lives until the program ends, so a static table may hold a reference to
  // it.
  const std::type_info& exception;
  // The start of the text; addresses of objects written "0X@".
  const char* text;
};

// GoogleTest finds this by argument-dependent lookup and prints the name instead of the raw bytes
// of the struct.
void PrintTo(const FailedAnswer& answer, std::ostream* out) { *out << answer.name; }

// The rows go from an error reported by the agent itself, through a format number the service does
// not know, to known formats with a wrong content: Nil in place of the result map, and text in
// place of the progress number.
const FailedAnswer kFailedAnswers[] = {
    {"RemoteError", [] { return test_agent::Error("kBusy", "busy"); }, typeid(NCException), "busy"},
    {"UnknownFormat", [] { return Response(3, EmptyMap()); }, typeid(base::RZException),
     "Unknown response format: "},
    {"MapIsNull", [] { return Response(0, data::Nil::Instance()); }, typeid(base::RZException),
     "Bad response (Cannot cast "},
    {"ProgressIsText",
     [] {
       return Response(
           2, data::MapWithKeysAndValues(RZ_LITERAL("progress"), RZ_LITERAL("half"), nullptr));
     },
     typeid(base::RZException), "Bad response (Cannot cast "},
};

class FailedAnswerTest : public AgentTest, public ::testing::WithParamInterface<FailedAnswer> {};

TEST_P(FailedAnswerTest, KeepsTheConnection) {
  const FailedAnswer& answer = GetParam();
  StartAgent(Script().Greet().Answer({answer.message()}).Serve(Echo));
  NCService* service = NCService::Create(Factory(), 1, 0);
  try {
    service->Execute(Request("call", "key", "failing"));
    ADD_FAILURE() << "nothing raised";
  } catch (const base::RZException& exception) {
    // typeid of a reference gives the dynamic class, so although the catch takes the base class, a
    // subclass of the expected one fails here.
    EXPECT_EQ(typeid(exception), answer.exception) << typeid(exception).name();
    // rfind with position 0 can match only at the start, so this compares a prefix and leaves the
    // rest of the message open.
    EXPECT_EQ(WithoutAddresses(exception.Message()->GetUTF8()).rfind(answer.text, 0), 0u)
        << exception.Message()->GetUTF8();
  }
  EXPECT_EQ(Answered(service->Execute(Request("call", "key", "next"))), "next");
  EXPECT_EQ(Agent().ConnectionCount(), 1);
}

INSTANTIATE_TEST_SUITE_P(Agents, FailedAnswerTest, ::testing::ValuesIn(kFailedAnswers),
                         [](const ::testing::TestParamInfo<FailedAnswer>& info) {
                           return std::string(info.param.name);
                         });

// A transfer that fails leaves the stream out of step: the connection is
// closed and the request is not sent again.
struct BrokenExchange {
  const char* name;
  std::function<Script()> script;
  // Only ReadTimeOut sets a real limit, 0.2; the other rows pass 0 and expect the end of file
  // instead.
  double timeout;
  const std::type_info& exception;
  const char* text;
};

void PrintTo(const BrokenExchange& exchange, std::ostream* out) { *out << exchange.name; }

// In each row the agent takes the request, then stays silent, closes after part of an answer, or
// closes without one.
const BrokenExchange kBrokenExchanges[] = {
    {"ReadTimeOut", [] { return Script().Greet().ReceiveValue(); }, 0.2, typeid(io::RZTimeOut),
     "Pipe operation timed out"},
    {"AnswerCutShort",
     [] {
       return Script().Greet().ReceiveValue().SendBytes(Hex("00 00 00 06 00 00 00 02 00")).Close();
     },
     0, typeid(io::RZEndOfFile), "<End Of File>"},
    {"AgentGone", [] { return Script().Greet().ReceiveValue().Close(); }, 0,
     typeid(io::RZEndOfFile), "<End Of File>"},
};

class BrokenExchangeTest : public AgentTest,
                           public ::testing::WithParamInterface<BrokenExchange> {};

// With one connection allowed, a closed connection still counted would make
// the next request wait for ever.
TEST_P(BrokenExchangeTest, ClosesTheConnection) {
  const BrokenExchange& exchange = GetParam();
  // The second script serves the new connection that the service must open after the first has
  // failed.
  StartAgent({exchange.script(), Script().Greet().Serve(Echo)});
  NCService* service = NCService::Create(Factory(), 1, 0);
  NCRequest* broken = Request("call", "key", "broken");
  broken->SetTimeout(exchange.timeout);
  try {
    service->Execute(broken);
    ADD_FAILURE() << "nothing raised";
  } catch (const base::RZException& exception) {
    EXPECT_EQ(typeid(exception), exchange.exception) << typeid(exception).name();
    EXPECT_EQ(exception.Message()->GetUTF8(), std::string(exchange.text));
  }
  EXPECT_EQ(Answered(service->Execute(Request("call", "key", "next"))), "next");

  ASSERT_EQ(Agent().ConnectionCount(), 2);
  ASSERT_TRUE(Agent().AwaitEnd(0));
  // No closing value is sent on a connection whose stream is out of step.
  EXPECT_EQ(Agent().Record(0).rest, "");
  const ConnectionRecord record = Agent().Record(1);
  // Three entries with "next" as the last show that the broken request was not repeated on the new
  // connection.
  ASSERT_EQ(record.received.size(), 3u);
  EXPECT_EQ(KeyOfRequest(record.received[2]), "next");
}

INSTANTIATE_TEST_SUITE_P(Agents, BrokenExchangeTest, ::testing::ValuesIn(kBrokenExchanges),
                         [](const ::testing::TestParamInfo<BrokenExchange>& info) {
                           return std::string(info.param.name);
                         });

class RecordingListener final : public INCListener {
 public:
  // Appends without a lock, which holds only as long as the service reports on the thread that
  // called Execute; the test checks this through the stored thread id. A null task name is
  // recorded as "(none)".
  void OnProgress(INCRequest* request, data::IRZString* taskName, double progress) override {
    reports.push_back({request, taskName != nullptr ? taskName->GetUTF8() : "(none)", progress,
                       std::this_thread::get_id()});
  }

  struct Report {
    INCRequest* request;
    std::string task;
    double progress;
    std::thread::id thread;
  };
  std::vector<Report> reports;
};

TEST_F(ServiceTest, ProgressReachesTheListenerOnTheCallingThread) {
  data::IRZMap* done = KeyMap("done");
  // The first answer reports progress twice before its result, once without a task name. The
  // second goes to a request sent without a listener.
  StartAgent(Script()
                 .Greet()
                 .Answer({Progress("copy", 0.25), Progress(nullptr, 0.5), Result(done)})
                 .Answer({Progress("ignored", 0.5), Result(done)}));
  NCService* service = NCService::Create(Factory(), 1, 0);
  NCRequest* request = Request("call", "key", "value");
  RecordingListener listener;
  EXPECT_EQ(Answered(service->Execute(request, listener)), "done");
  ASSERT_EQ(listener.reports.size(), 2u);
  EXPECT_EQ(listener.reports[0].request, request);
  EXPECT_EQ(listener.reports[0].task, "copy");
  EXPECT_EQ(listener.reports[0].progress, 0.25);
  EXPECT_EQ(listener.reports[1].task, "(none)");
  EXPECT_EQ(listener.reports[1].progress, 0.5);
  EXPECT_EQ(listener.reports[1].thread, std::this_thread::get_id());

  // Without a listener the progress report must be passed over and the result still returned.
  EXPECT_EQ(Answered(service->Execute(Request("call", "key", "value"))), "done");
}

// The bytes of messages as one write carries them, so that the client's
// first read takes them all.
std::string Frames(const std::vector<IRZType*>& messages) {
  RZRef<io::MemoryChannel> channel(io::MemoryChannel::Create());
  io::IRZSerializer* serializer = io::Serializer::Create(channel.Get(), channel.Get());
  for (IRZType* message : messages) serializer->Serialize(message);
  const io::Bytes& bytes = channel->Output();
  return std::string(bytes.begin(), bytes.end());
}

// A message the agent sends beyond the answer would be the answer of the
// next request on the connection: the connection closes in its place, and
// the next request gets its own answer on a new one.
TEST_F(ServiceTest, AFrameBeyondTheAnswerClosesTheConnection) {
  StartAgent({Script()
                  .Greet()
                  .ReceiveValue()
                  .SendBytes(Frames({Result(KeyMap("first")), Result(KeyMap("stale"))}))
                  .Serve(Echo),
              Script().Greet().Serve(Echo)});
  NCService* service = NCService::Create(Factory(), 1, 0);
  for (const char* value : {"first", "second"}) {
    base::AutoReleaseScope scope;
    EXPECT_EQ(Answered(service->Execute(Request("call", "key", value))), value);
  }
  ASSERT_TRUE(Agent().AwaitEnd(0));
  EXPECT_EQ(Agent().Record(0).received.size(), 3u);
  EXPECT_EQ(Agent().Record(0).rest, ClosingValue());
  EXPECT_EQ(Agent().ConnectionCount(), 2);
}

// An idle connection whose agent has gone is closed when it is taken, and a
// new one carries the request.
TEST_F(ServiceTest, AnIdleConnectionWhoseAgentWentIsReplaced) {
  StartAgent(
      {Script().Greet().Answer({Result(KeyMap("first"))}).Close(), Script().Greet().Serve(Echo)});
  NCService* service = NCService::Create(Factory(), 1, 0);
  EXPECT_EQ(Answered(service->Execute(Request("call", "key", "first"))), "first");
  ASSERT_TRUE(Agent().AwaitEnd(0));
  EXPECT_EQ(Answered(service->Execute(Request("call", "key", "second"))), "second");
  EXPECT_EQ(Agent().ConnectionCount(), 2);
}

// A late frame of an access-token answer that reaches the next request, of
// another call, is not quoted in that request's failure either.
TEST_F(ServiceTest, ALateFrameOfATokenAnswerIsNeverQuoted) {
  constexpr char kToken[] = "CANARY-access-token";
  IRZType* const tokenResults =
      data::MapWithKeysAndValues(RZ_LITERAL("message"), data::StringWithUTF8(kToken), nullptr);
  IRZType* entries[] = {tokenResults};
  const std::pair<const char*, IRZType*> lateFrames[] = {
      {"UnknownFormat", Response(7, tokenResults)},
      {"ListForMap", Response(0, data::ListWithItems(1, entries))},
  };
  for (const auto& late : lateFrames) {
    SCOPED_TRACE(late.first);
    StartAgent(Script()
                   .Greet()
                   .Answer({Result(CheckedCast<data::IRZMap>(tokenResults))})
                   .ReceiveValue()
                   .SendValue(late.second)
                   .Serve(Echo));
    NCService* service = NCService::Create(Factory(), 1, 0);
    service->Execute(Request("kwex.vuqfetchaccesstoken", "key", "token"));
    const std::string message =
        RaisedMessage<base::RZException>([&] { service->Execute(Request("call", "key", "next")); });
    EXPECT_EQ(test_agent::MarkerFormIn(message, "CANARY"), "") << message;
    EXPECT_NE(message.find("<redacted>"), std::string::npos) << message;
    service->Dispose(false);
  }
}

}  // namespace
}  // namespace ncomm
}  // namespace rzfoundation
