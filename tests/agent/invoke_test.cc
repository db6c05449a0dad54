// "qor.invoke" and the sample service "echo".
#include <gtest/gtest.h>

#include <string>

#include "agent_client.h"
#include "agent_fixture.h"

namespace kwex {
namespace hestal {
namespace agent {
namespace {

// Calls the functions of the "echo" service through "qor.invoke" on the main pipe, with a new
// agent and client for each test. A call names its service and function and carries one request
// text; what comes back is a "response" text, progress reports ahead of it, or an error answer
// with a reason and a text. The tests go through tables of such calls on a single connection, so
// each answer, failures included, must leave it ready for the next call.
class InvokeTest : public AgentTest {
 protected:
  void SetUp() override {
    StartAgent();
    client_.reset(new AgentClient(MainPipe()));
  }

  // The request is text for every function, so a number of steps is passed as "3", not as a
  // number.
  data::IRZMutableMap* Invocation(const char* service, const char* function, const char* request) {
    return MapOf({{"qor.serviceId", Text(service)},
                  {"qor.function", Text(function)},
                  {"qor.request", Text(request)}});
  }

  std::unique_ptr<AgentClient> client_;
};

struct TextCase {
  const char* function;
  const char* request;
  const char* response;
};

TEST_F(InvokeTest, EchoFunctionsWorkOnTheRequestText) {
  // Text is given as UTF-8 bytes. Some literals are split because a hex escape takes in every hex
  // digit that follows: an "a" or "b" right after it would become part of the escape.
  const TextCase cases[] = {
      {"echo", "h\xC3\xA9llo w\xC3\xB6rld", "h\xC3\xA9llo w\xC3\xB6rld"},
      {"echo", "", ""},
      // Only ASCII letters change.
      {"upper", "Mixed case \xC3\xA4 123", "MIXED CASE \xC3\xA4 123"},
      {"reverse", "abc", "cba"},
      // A character outside the BMP stays whole.
      {"reverse",
       "a\xF0\x9F\x98\x80"
       "b\xC3\xA9",
       "\xC3\xA9"
       "b\xF0\x9F\x98\x80"
       "a"},
      {"reverse", "", ""},
  };
  for (const TextCase& test : cases) {
    SCOPED_TRACE(std::string(test.function) + " " + test.request);
    data::IRZMap* results =
        client_->Call("qor.invoke", Invocation("echo", test.function, test.request));
    EXPECT_EQ(StringOf(results, "response"), test.response);
  }
}

TEST_F(InvokeTest, ProgressReportsEachStepBeforeTheResult) {
  ProgressLog log;
  data::IRZMap* results = client_->Call("qor.invoke", Invocation("echo", "progress", "3"), &log);
  EXPECT_EQ(StringOf(results, "response"), "Completed 3 steps");
  // Must stop the test on a mismatch, since the loop below indexes three reports.
  ASSERT_EQ(log.reports().size(), 3u);
  const char* const names[] = {"Step 1 of 3", "Step 2 of 3", "Step 3 of 3"};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(log.reports()[i].taskName, names[i]);
    // Progress counts finished steps: 1/3, 2/3 and then 1 for the last, so it is never reported as
    // 0.
    EXPECT_DOUBLE_EQ(log.reports()[i].progress, (i + 1) / 3.0);
  }

  // Zero is the lowest number allowed: it succeeds at once and reports nothing.
  ProgressLog none;
  results = client_->Call("qor.invoke", Invocation("echo", "progress", "0"), &none);
  EXPECT_EQ(StringOf(results, "response"), "Completed 0 steps");
  EXPECT_TRUE(none.reports().empty());
}

struct ErrorCase {
  const char* service;
  const char* function;
  const char* request;
  const char* reason;
  const char* text;
};

TEST_F(InvokeTest, FailuresAreErrorAnswersNamingWhatWentWrong) {
  // The step counts lie just outside the range at both ends, 1001 and -1, or are no number at all.
  // The unknown service is asked for a function that "echo" does have, so the service is what gets
  // refused. The angle brackets must come back unchanged.
  const ErrorCase cases[] = {
      {"echo", "fail", "it <broke>", "kRequestedFailure", "it <broke>"},
      {"weather", "echo", "x", "kUnknownService", "Unknown service \"weather\""},
      {"echo", "shout", "x", "kUnknownFunction", "The service \"echo\" has no function \"shout\""},
      {"echo", "progress", "many", "kBadRequest",
       "The request of \"progress\" is a number of steps from 0 to 1000"},
      {"echo", "progress", "1001", "kBadRequest",
       "The request of \"progress\" is a number of steps from 0 to 1000"},
      {"echo", "progress", "-1", "kBadRequest",
       "The request of \"progress\" is a number of steps from 0 to 1000"},
  };
  for (const ErrorCase& test : cases) {
    // The three "progress" cases expect the same reason and text, so only the trace tells which
    // one failed.
    SCOPED_TRACE(std::string(test.service) + "." + test.function + " " + test.request);
    const RemoteError error =
        client_->CallFailing("qor.invoke", Invocation(test.service, test.function, test.request));
    EXPECT_EQ(error.reason, test.reason);
    EXPECT_EQ(error.text, test.text);
  }
  // The connection is still in step.
  EXPECT_EQ(StringOf(client_->Call("qor.invoke", Invocation("echo", "echo", "ok")), "response"),
            "ok");
}

TEST_F(InvokeTest, ParametersMustBeStrings) {
  struct {
    data::IRZMutableMap* params;
    const char* text;
  } cases[] = {
      {MapOf({{"qor.serviceId", Text("echo")}, {"qor.function", Text("echo")}}),
       "Missing parameter \"qor.request\""},
      {MapOf({{"qor.serviceId", Text("echo")},
              {"qor.function", Number(7)},
              {"qor.request", Text("x")}}),
       "Parameter \"qor.function\" is not a string"},
  };
  // The second case has its other parameters in order, so the error can only come from the type of
  // "qor.function": a number isn't converted to text.
  for (const auto& test : cases) {
    const RemoteError error = client_->CallFailing("qor.invoke", test.params);
    EXPECT_EQ(error.reason, "kBadRequest");
    EXPECT_EQ(error.text, test.text);
  }
}

}  // namespace
}  // namespace agent
}  // namespace hestal
}  // namespace kwex
