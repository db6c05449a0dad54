/*
 * Checks what an AsyncRunnable passes to its callback when an invocation succeeds, fails, or meets
 * a callback that throws. Run builds a qor.invoke request, and the runnable runs on the test's own
 * thread while a test agent answers it. RecordCall stores what it receives in the global calls and
 * then throws if the global raising says so. Both globals are reset by the fixture, and calls is
 * cleared again before each case.
 */
#include "library/async_runnable.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/base/exception.h"
#include "foundation/base/raise.h"
#include "foundation/data/int_value.h"
#include "foundation/data/mutable_map.h"
#include "foundation/data/string_factory.h"
#include "foundation/ncomm/request.h"
#include "library/error_envelope.h"
#include "library/invoke_service.h"
#include "support/invocation_agent.h"
#include "support/log_capture.h"
#include "support/test_agent.h"

namespace {

namespace data = rzfoundation::data;
using test_agent::Script;
using test_agent::TestAgent;

struct Call {
  // The strings are owned copies, so a record stays valid after the callback's pointers are gone.
  std::string serviceId;
  std::string token;
  std::string response;
  bool operator==(const Call& other) const {
    return serviceId == other.serviceId && token == other.token && response == other.response;
  }
};

// Lets a failed comparison print the calls as text instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const Call& call) {
  return out << "(" << call.serviceId << ", " << call.token << ", " << call.response << ")";
}

// What the callback does after it has recorded a call.
enum class Raising { kNothing, kOnFirstCall, kLibraryOnFirstCall, kOnEveryCall };

// These are globals because the callback is a plain function that receives three strings and no
// pointer to a test.
std::vector<Call> calls;
Raising raising = Raising::kNothing;

void RecordCall(const char* serviceId, const char* token, const char* response) {
  // Recording comes before throwing, so a call that fails is counted as well.
  calls.push_back({serviceId, token, response});
  // "First" means the first since calls was last cleared; a leftover entry would keep kOnFirstCall
  // from throwing.
  const bool first = calls.size() == 1;
  if (raising == Raising::kOnEveryCall || (raising == Raising::kOnFirstCall && first)) {
    throw std::runtime_error("callback failed");
  }
  if (raising == Raising::kLibraryOnFirstCall && first) {
    rzfoundation::base::RaiseIllegalState("callback <failed>");
  }
}

std::string Envelope(const char* message) {
  // Expected envelopes come from the library's own builder, so the tests pin down the message and
  // not the markup around it.
  return kwex::hestal::library::ErrorEnvelope(data::StringWithUTF8(message))->GetUTF8();
}

// The message RZBadCast gives a number taken for a string.
std::string NumberTakenForString() {
  try {
    // Provokes the same failed cast on purpose, so the expected message follows the library's
    // wording. If nothing is thrown, the text returned at the end makes the comparison fail.
    rzfoundation::CheckedCast<data::IRZString>(data::Int::CreateAutoreleased(5));
  } catch (const rzfoundation::base::RZBadCast& exception) {
    return exception.Message()->GetUTF8();
  }
  return "no RZBadCast";
}

class AsyncRunnableTest : public test_agent::InvocationTest {
 protected:
  AsyncRunnableTest() : agent_(mainPipe_, Script().Greet().Serve(test_agent::AnswerInvocation)) {
    calls.clear();
    raising = Raising::kNothing;
  }
  // This body runs before agent_ is destroyed, so the invoke service ends while its agent still
  // exists.
  ~AsyncRunnableTest() override { kwex::hestal::library::TerminateInvokeService(); }

  // Runs the invocation of request with token "7" on this thread and
  // returns what it logged.
  std::string Run(const char* request) {
    rzfoundation::ncomm::NCRequest* invocation =
        rzfoundation::ncomm::NCRequest::Create(data::StringWithUTF8("qor.invoke"));
    data::IRZMutableMap* params = invocation->GetParams();
    params->Put(data::StringWithUTF8("qor.serviceId"), data::StringWithUTF8("svc"));
    params->Put(data::StringWithUTF8("qor.function"), data::StringWithUTF8("fn"));
    params->Put(data::StringWithUTF8("qor.request"), data::StringWithUTF8(request));
    params->Put(data::StringWithUTF8("qor.asyncToken"), data::StringWithUTF8("7"));
    AsyncRunnable* runnable = AsyncRunnable::Create(&RecordCall, invocation);
    // The exception check sits inside the capture, so a throw from Run is reported as a test
    // failure and the log text is still returned.
    return test_agent::CaptureLog([&] { EXPECT_NO_THROW(runnable->Run()); });
  }

  TestAgent agent_;
};

// Every outcome reaches the callback as a response string: a good answer as "re:hello", a failure
// as an error envelope. An answer holding a number instead of a string carries the message of the
// failed cast.
TEST_F(AsyncRunnableTest, EachOutcomeGivesOneCallAndNoLogLine) {
  struct Case {
    const char* request;
    std::string response;
  };
  const Case cases[] = {
      {"hello", "re:hello"},
      {"no-response", Envelope("AsyncRunnable General Error")},
      {"remote-error", Envelope(test_agent::kRemoteWhy)},
      {"number", Envelope(NumberTakenForString().c_str())},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.request);
    calls.clear();
    EXPECT_EQ(Run(c.request), "");
    EXPECT_EQ(calls, (std::vector<Call>{{"svc", "7", c.response}}));
  }
  // The envelope escapes the agent's text.
  EXPECT_NE(Envelope(test_agent::kRemoteWhy).find("it &lt;failed&gt; &amp; &quot;stopped&quot;"),
            std::string::npos);
}

// When the callback throws, it is called a second time with an envelope. A library exception keeps
// its own message, "callback <failed>", while a std::runtime_error is replaced by a fixed text. In
// the no-response case the first call already carries an envelope, and its failure is handled in
// the same way.
TEST_F(AsyncRunnableTest, FailingCallbackIsCalledAgainWithTheEnvelopeOfItsFailure) {
  struct Case {
    const char* name;
    Raising raising;
    const char* request;
    std::string first;
    std::string second;
  };
  const Case cases[] = {
      {"OtherException", Raising::kOnFirstCall, "hello", "re:hello",
       Envelope("AsyncRunnable Runtime Exception")},
      {"LibraryException", Raising::kLibraryOnFirstCall, "hello", "re:hello",
       Envelope("callback <failed>")},
      {"OnTheEnvelopeOfNoResponse", Raising::kOnFirstCall, "no-response",
       Envelope("AsyncRunnable General Error"), Envelope("AsyncRunnable Runtime Exception")},
      // The second failure goes nowhere: no third call, nothing escapes.
      {"Twice", Raising::kOnEveryCall, "hello", "re:hello",
       Envelope("AsyncRunnable Runtime Exception")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    calls.clear();
    raising = c.raising;
    EXPECT_EQ(Run(c.request), "");
    // Exactly two calls must be recorded, both with the same service and token.
    EXPECT_EQ(calls, (std::vector<Call>{{"svc", "7", c.first}, {"svc", "7", c.second}}));
  }
}

// Both null arguments are refused when the runnable is created, before anything is run.
TEST_F(AsyncRunnableTest, CreationNeedsACallbackAndARequest) {
  rzfoundation::ncomm::NCRequest* invocation =
      rzfoundation::ncomm::NCRequest::Create(data::StringWithUTF8("qor.invoke"));
  EXPECT_THROW(AsyncRunnable::Create(nullptr, invocation), rzfoundation::base::RZNullPtr);
  EXPECT_THROW(AsyncRunnable::Create(&RecordCall, nullptr), rzfoundation::base::RZNullPtr);
}

}  // namespace
