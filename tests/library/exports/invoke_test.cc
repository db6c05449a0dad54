#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <future>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "foundation/base/checked_cast.h"
#include "foundation/data/mutable_map.h"
#include "foundation/data/string.h"
#include "foundation/data/string_factory.h"
#include "foundation/ncomm/request.h"
#include "hestalclient.h"
#include "support/invocation_agent.h"
#include "support/log_capture.h"
#include "support/peer_texts.h"
#include "support/reference_agent.h"
#include "support/requests_received.h"
#include "support/test_agent.h"
#include "support/thread_ends.h"
#include "support/wait.h"

namespace {

namespace data = rzfoundation::data;
namespace ncomm = rzfoundation::ncomm;
using rzfoundation::IRZType;
using test_agent::AnswerInvocation;
using test_agent::CaptureLog;
using test_agent::CountErrorLines;
using test_agent::CountOf;
using test_agent::ExpectLogged;
using test_agent::Script;
using test_agent::TestAgent;

// Compared byte for byte with what a callback receives, so the single space before the message
// element counts.
const char kHead[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><genericResponse status=\"error\"> <message>";
const char kTail[] = "</message></genericResponse>";

// The message must already be escaped for XML; nothing is escaped here.
std::string Envelope(const std::string& escapedMessage) { return kHead + escapedMessage + kTail; }

// The text of a block the library handed out, which is then given back.
std::string Take(char* block) {
  // A null block fails the test but still yields a text, so the caller's comparison can go on;
  // building a std::string from null would be undefined.
  if (block == nullptr) {
    ADD_FAILURE() << "NULL returned";
    return "(NULL)";
  }
  std::string text(block);
  FreeBuffer(block);
  return text;
}

// The bytes of "qor.invoke" as a client sends it, its parameters put in the
// order given.
std::string InvocationBytes(const std::vector<std::pair<const char*, const char*>>& params) {
  ncomm::NCRequest* request = ncomm::NCRequest::Create(data::StringWithUTF8("qor.invoke"));
  for (const auto& param : params) {
    request->GetParams()->Put(data::StringWithUTF8(param.first),
                              data::StringWithUTF8(param.second));
  }
  return test_agent::RequestBytes(request);
}

// An absent key and an empty value both give "", so a caller cannot tell them apart by the result.
std::string ParamOf(const test_agent::Received& received, const char* key) {
  IRZType* value = test_agent::ParamsOf(received.value.Get())->Get(data::StringWithUTF8(key));
  return value != nullptr ? rzfoundation::CheckedCast<data::IRZString>(value)->GetUTF8() : "";
}

// Holds copies of the callback's arguments, so that a test can read them after the callback has
// returned.
struct AsyncCall {
  std::string serviceId;
  std::string token;
  std::string response;
  std::thread::id thread;
};

std::mutex asyncMutex;
std::condition_variable asyncCalled;
std::vector<AsyncCall> asyncCalls;
// The threads the callbacks came on, which the test outlives.
test_agent::ThreadEnds asyncThreads;

void RecordAsyncCall(const char* serviceId, const char* token, const char* response) {
  asyncThreads.NoteCallingThread();
  std::lock_guard<std::mutex> lock(asyncMutex);
  asyncCalls.push_back({serviceId, token, response, std::this_thread::get_id()});
  asyncCalled.notify_all();
}

// The calls once there are count of them, in the order of their tokens;
// fewer, and a failure, only when they did not come.
std::vector<AsyncCall> AwaitAsyncCalls(std::size_t count) {
  std::unique_lock<std::mutex> lock(asyncMutex);
  EXPECT_TRUE(test_agent::AwaitCondition(asyncCalled, lock, "the callbacks",
                                         [count] { return asyncCalls.size() >= count; }));
  std::vector<AsyncCall> calls = asyncCalls;
  std::sort(calls.begin(), calls.end(), [](const AsyncCall& a, const AsyncCall& b) {
    return std::stoi(a.token) < std::stoi(b.token);
  });
  return calls;
}

// Throws on its first call, as a host callback may; records every call.
void ThrowOnFirstCall(const char* serviceId, const char* token, const char* response) {
  // Read in a scope of its own, because RecordAsyncCall locks the same mutex, which is not
  // recursive, and would deadlock if it were still held.
  bool first;
  {
    std::lock_guard<std::mutex> lock(asyncMutex);
    first = asyncCalls.empty();
  }
  RecordAsyncCall(serviceId, token, response);
  // Thrown only after recording, so the failed call is in the list as well.
  if (first) throw std::runtime_error("the host's callback failed");
}

// A case ends once the threads of its callbacks have ended: a thread still
// releasing its pool as the process exits would count as a leak.
class InvokeTest : public test_agent::InvocationTest {
 protected:
  void TearDown() override { EXPECT_TRUE(asyncThreads.AwaitAll()); }
};

TEST_F(InvokeTest, SendsTheInvocationAndHandsTheResponseOver) {
  TestAgent agent(mainPipe_, Script().Greet().Serve(AnswerInvocation));
  // The literal is split because the "e" after \x9F is a hex digit and would be read as part of
  // that escape.
  const char request[] =
      "Gr\xC3\xBC\xC3\x9F"
      "e \xE2\x9C\x93";
  const std::string log = CaptureLog([&] {
    EXPECT_EQ(Take(Invoke("svc", "fn", request)), std::string("re:") + request);
    EXPECT_EQ(Take(Invoke("svc", "fn", "")), "re:");
  });
  EXPECT_EQ(log, "");
  // The tag and the handshake are entries 0 and 1, so two invocations make four entries, at
  // indices 2 and 3.
  ASSERT_TRUE(agent.AwaitReceived(0, 4));
  const test_agent::ConnectionRecord record = agent.Record(0);
  EXPECT_EQ(record.received[2].bytes,
            InvocationBytes(
                {{"qor.serviceId", "svc"}, {"qor.function", "fn"}, {"qor.request", request}}));
  EXPECT_EQ(ParamOf(record.received[3], "qor.request"), "");
  // Both requests went over one connection.
  EXPECT_EQ(agent.ConnectionCount(), 1);
}

TEST_F(InvokeTest, MissingResponseIsNullUnloggedAndFailuresAreNullLogged) {
  TestAgent agent(mainPipe_, Script().Greet().Serve(AnswerInvocation));
  struct Case {
    const char* request;
    // Empty when nothing is logged.
    std::string logged;
  };
  // The request text selects how AnswerInvocation replies. All three replies give the caller null;
  // only the log tells a missing response from a failure.
  const Case cases[] = {
      {"no-response", ""},
      {"number", "rzfoundation::base::RZBadCast: Cannot cast <"},
      {"remote-error", std::string("rzfoundation::ncomm::NCException: ") + test_agent::kRemoteWhy},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.request);
    // A non-null start value, never dereferenced, so that null afterwards can only have come from
    // Invoke.
    char* response = reinterpret_cast<char*>(1);
    const std::string log = CaptureLog([&] { response = Invoke("svc", "fn", c.request); });
    EXPECT_EQ(response, nullptr);
    if (c.logged.empty()) {
      EXPECT_EQ(log, "");
    } else {
      ExpectLogged(log, c.logged.c_str());
    }
  }
}

// Answers each request with a remote error whose text is the peer text the
// request names.
std::vector<IRZType*> AnswerWithPeerText(IRZType* request) {
  const std::string name = rzfoundation::CheckedCast<rzfoundation::data::IRZString>(
                               test_agent::ParamsOf(request)->Get(RZ_LITERAL("qor.request")))
                               ->GetUTF8();
  for (const test_agent::PeerText& text : test_agent::PeerTexts()) {
    if (name == text.name) {
      rzfoundation::data::IRZString* why = test_agent::PeerString(text);
      return {test_agent::Response(1, rzfoundation::data::MapWithKeysAndValues(
                                          RZ_LITERAL("errReason"), RZ_LITERAL("kFailed"),
                                          RZ_LITERAL("errWhy"), why, nullptr))};
    }
  }
  return {test_agent::Error("kUnknownText", name.c_str())};
}

TEST_F(InvokeTest, ARemoteErrorsTextIsLoggedOnOneBoundedLine) {
  TestAgent agent(mainPipe_, Script().Greet().Serve(AnswerWithPeerText));
  for (const test_agent::PeerText& text : test_agent::PeerTexts()) {
    SCOPED_TRACE(text.name);
    char* response = reinterpret_cast<char*>(1);
    const std::string log = CaptureLog([&] { response = Invoke("svc", "fn", text.name); });
    EXPECT_EQ(response, nullptr);
    EXPECT_EQ(CountErrorLines(log), 1) << log.substr(0, 300);
    const std::string line = test_agent::LineWith(log, " : ERROR ");
    EXPECT_NE(line.find("rzfoundation::ncomm::NCException: "), std::string::npos) << line;
    test_agent::ExpectSafeLine(line, text);
  }
}

TEST_F(InvokeTest, TokensCountFromOneAndEachCallbackComesOnceOnAnotherThread) {
  TestAgent agent(mainPipe_, Script().Greet().Serve(AnswerInvocation));
  const std::string log = CaptureLog([] {
    // Refused before a token is drawn.
    EXPECT_EQ(InvokeAsync(nullptr, "svc", "fn", "hello"), nullptr);
    EXPECT_EQ(InvokeAsync(&RecordAsyncCall, "svc", nullptr, "hello"), nullptr);
  });
  // One line for each refusal. That neither used up a token shows below, where the first accepted
  // call returns "1".
  EXPECT_EQ(CountErrorLines(log), 2) << log;
  EXPECT_EQ(CountOf(log, "rzfoundation::base::RZNullPtr: "), 2) << log;

  struct Case {
    const char* serviceId;
    const char* request;
    std::string response;
    // Else the response only begins with it.
    bool whole;
  };
  // Where Invoke would return null, the callback still gets a text: the failure wrapped in the
  // envelope, with its markup characters escaped. The row at index i is expected to get token i +
  // 1.
  const Case cases[] = {
      {"svc-1", "hello", "re:hello", true},
      {"svc-2", "remote-error", Envelope("it &lt;failed&gt; &amp; &quot;stopped&quot;"), true},
      {"svc-3", "no-response", Envelope("AsyncRunnable General Error"), true},
      {"svc-4", "number", kHead + std::string("Cannot cast &lt;"), false},
  };
  std::vector<AsyncCall> calls;
  const std::string asyncLog = CaptureLog([&] {
    for (std::size_t i = 0; i < std::size(cases); ++i) {
      EXPECT_EQ(Take(InvokeAsync(&RecordAsyncCall, cases[i].serviceId, "fn", cases[i].request)),
                std::to_string(i + 1));
    }
    // Waits inside the capture, so that anything logged while the answers are produced is caught
    // too.
    calls = AwaitAsyncCalls(std::size(cases));
  });
  EXPECT_EQ(asyncLog, "");
  ASSERT_EQ(calls.size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].request);
    const AsyncCall& call = calls[i];
    EXPECT_EQ(call.token, std::to_string(i + 1));
    EXPECT_EQ(call.serviceId, cases[i].serviceId);
    EXPECT_NE(call.thread, std::this_thread::get_id());
    if (cases[i].whole) {
      EXPECT_EQ(call.response, cases[i].response);
    } else {
      // rfind with position 0 matches only at the start, which makes it a prefix test.
      EXPECT_EQ(call.response.rfind(cases[i].response, 0), 0u) << call.response;
      EXPECT_GT(call.response.size(), std::strlen(kTail));
      EXPECT_EQ(call.response.substr(call.response.size() - std::strlen(kTail)), kTail);
    }
  }

  // The first invocation as the agent got it, whichever connection it took;
  // each connection's requests follow its tag and handshake.
  int found = 0;
  for (int connection = 0; connection < agent.ConnectionCount(); ++connection) {
    const std::vector<test_agent::Received> received = agent.Record(connection).received;
    for (std::size_t i = 2; i < received.size(); ++i) {
      if (ParamOf(received[i], "qor.asyncToken") != "1") continue;
      ++found;
      // An asynchronous invocation carries the same parameters as a synchronous one, followed by
      // its token.
      EXPECT_EQ(received[i].bytes, InvocationBytes({{"qor.serviceId", "svc-1"},
                                                    {"qor.function", "fn"},
                                                    {"qor.request", "hello"},
                                                    {"qor.asyncToken", "1"}}));
    }
  }
  EXPECT_EQ(found, 1);
}

TEST_F(InvokeTest, ACallbackThatThrowsIsCalledOnceMoreWithTheEnvelope) {
  TestAgent agent(mainPipe_, Script().Greet().Serve(AnswerInvocation));
  const std::string log = CaptureLog([] {
    EXPECT_EQ(Take(InvokeAsync(&ThrowOnFirstCall, "svc", "fn", "hello")), "1");
    // Two calls for one invocation: the real response, then the envelope under the same token. The
    // envelope has a fixed message, not the text of the exception.
    const std::vector<AsyncCall> calls = AwaitAsyncCalls(2);
    // Leaves only the lambda when it fails, so the log is still checked.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].response, "re:hello");
    EXPECT_EQ(calls[1].response, Envelope("AsyncRunnable Runtime Exception"));
    EXPECT_EQ(calls[1].serviceId, "svc");
    EXPECT_EQ(calls[1].token, "1");
  });
  EXPECT_EQ(log, "");
}

TEST_F(InvokeTest, TerminateWithoutAnInvocationDoesNothing) {
  TestAgent agent(mainPipe_, Script().Greet().Serve(AnswerInvocation));
  EXPECT_EQ(CaptureLog([] {
              Terminate();
              Terminate();
            }),
            "");
  // Neither call may open a connection just to end it.
  EXPECT_EQ(agent.ConnectionCount(), 0);
}

TEST_F(InvokeTest, TerminateCutsAWaitingInvokeAndTheNextInvokeWorksAgain) {
  TestAgent agent(mainPipe_, {Script().Greet().ReceiveValue().WaitForSignal(),
                              Script().Greet().Serve(AnswerInvocation)});
  const std::string log = CaptureLog([&] {
    std::future<char*> waiting =
        std::async(std::launch::async, [] { return Invoke("svc", "fn", "slow"); });
    EXPECT_TRUE(agent.AwaitReceived(0, 3));
    Terminate();
    if (waiting.wait_for(test_agent::kPatience) != std::future_status::ready) {
      ADD_FAILURE() << "Terminate left the invocation waiting";
      agent.Signal();
    }
    EXPECT_EQ(waiting.get(), nullptr);
  });
  EXPECT_EQ(CountErrorLines(log), 1) << log;
  EXPECT_EQ(Take(Invoke("svc", "fn", "again")), "re:again");
  EXPECT_EQ(agent.ConnectionCount(), 2);
}

TEST_F(InvokeTest, StartsTheRealAgentWhichEndsOnceTerminated) {
  const test_agent::ReferenceAgentInstalled installed;
  ASSERT_TRUE(installed.NoAgentRuns()) << "an agent runs already";

  EXPECT_EQ(Take(Invoke("echo", "upper", "hello")), "HELLO");
  EXPECT_EQ(Take(InvokeAsync(&RecordAsyncCall, "echo", "echo", "ping")), "1");
  const std::vector<AsyncCall> calls = AwaitAsyncCalls(1);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].serviceId, "echo");
  EXPECT_EQ(calls[0].token, "1");
  EXPECT_EQ(calls[0].response, "ping");

  Terminate();
  EXPECT_TRUE(installed.AwaitAgentEnd());
}

}  // namespace
