// The identity exports as a host calls them, against an agent on the
// control pipe of the current user.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "foundation/base/checked_cast.h"
#include "foundation/base/ref.h"
#include "foundation/data/format.h"
#include "foundation/data/int_value.h"
#include "foundation/data/list.h"
#include "foundation/data/list_factory.h"
#include "foundation/data/map.h"
#include "foundation/data/map_factory.h"
#include "foundation/data/mutable_map.h"
#include "foundation/data/string.h"
#include "foundation/data/string_factory.h"
#include "foundation/io/memory_channel.h"
#include "foundation/io/serializer.h"
#include "foundation/ncomm/request.h"
#include "foundation/system/environment.h"
#include "hestalclient.h"
#include "support/log_capture.h"
#include "support/marker_forms.h"
#include "support/reference_agent.h"
#include "support/requests_received.h"
#include "support/test_agent.h"
#include "support/user_pipes.h"

namespace {

namespace data = rzfoundation::data;
using rzfoundation::IRZType;
using rzfoundation::RZRef;
using rzfoundation::system::IRZEnvironment;
using test_agent::CaptureLog;
using test_agent::CountErrorLines;
using test_agent::ExpectLogged;
using test_agent::Script;
using test_agent::TestAgent;

data::IRZString* Text(const char* text) { return data::StringWithUTF8(text); }

IRZType* Number(std::int32_t value) { return data::Int::CreateAutoreleased(value); }

std::string Utf8(const IRZType* text) {
  const auto* string = dynamic_cast<const data::IRZString*>(text);
  return string != nullptr ? string->GetUTF8() : "<no string>";
}

data::IRZMap* Results(IRZType* status, IRZType* message) {
  if (status == nullptr) return data::MapWithKeysAndValues(Text("message"), message, nullptr);
  return data::MapWithKeysAndValues(Text("status"), status, Text("message"), message, nullptr);
}

// Unique texts that must never reach the log.
struct Canary {
  std::string secret;
  std::string password;
  std::string token;
};

const Canary& Markers() {
  static const Canary canary = [] {
    const std::string serial = std::to_string(IRZEnvironment::Shared()->GetProcessId()) + "-" +
                               std::to_string(std::time(nullptr));
    // A blank, a slash and a plus, which URL encodings change.
    return Canary{"canary secret/" + serial + "+x", "canary password/" + serial + "+y",
                  "canary token/" + serial + "+z"};
  }();
  return canary;
}

// What the agent sends back, chosen by the request's "qor.serviceId"; every
// other service is answered with "status" 0 and "message" "answered".
struct AnswerCase {
  const char* serviceId;
  IRZType* (*message)();
  // A second message, or null.
  IRZType* (*then)() = nullptr;
};

IRZType* TokenText() { return Text(Markers().token.c_str()); }

const AnswerCase kAnswers[] = {
    {"status-3", [] { return test_agent::Result(Results(Number(3), nullptr)); }},
    {"status-text", [] { return test_agent::Result(Results(Text("0"), Text("m"))); }},
    {"message-number", [] { return test_agent::Result(Results(Number(0), Number(4))); }},
    {"no-status", [] { return test_agent::Result(Results(nullptr, Text("m"))); }},
    {"remote-error", [] { return test_agent::Error("kBadRequest", "refused"); }},
    // The token where it belongs, and where it does not.
    {"token", [] { return test_agent::Result(Results(Number(0), TokenText())); }},
    {"token-as-status", [] { return test_agent::Result(Results(TokenText(), TokenText())); }},
    {"token-in-list",
     [] {
       IRZType* const items[] = {TokenText()};
       return test_agent::Result(Results(Number(0), data::ListWithItems(1, items)));
     }},
    {"token-in-map",
     [] {
       IRZType* map = data::MapWithKeysAndValues(TokenText(), TokenText(), nullptr);
       return test_agent::Result(Results(Number(0), map));
     }},
    {"token-without-status", [] { return test_agent::Result(Results(nullptr, TokenText())); }},
    // A progress message, read past, before the answer.
    {"token-in-progress", [] { return test_agent::Progress(Markers().token.c_str(), 0.5); },
     [] { return test_agent::Result(Results(Number(0), Text("answered"))); }},
    {"token-unknown-format",
     [] { return test_agent::Response(7, Results(Number(0), TokenText())); }},
    {"token-bad-format",
     [] {
       IRZType* const items[] = {Text("0"), Results(Number(0), TokenText())};
       return static_cast<IRZType*>(data::ListWithItems(2, items));
     }},
};

std::vector<IRZType*> Answer(IRZType* request) {
  const std::string serviceId = Utf8(test_agent::ParamsOf(request)->Get(Text("qor.serviceId")));
  for (const AnswerCase& c : kAnswers) {
    if (serviceId != c.serviceId) continue;
    if (c.then != nullptr) return {c.message(), c.then()};
    return {c.message()};
  }
  return {test_agent::Result(Results(Number(0), Text("answered")))};
}

class IdentityExportsTest : public test_agent::UserPipesTest {
 protected:
  IdentityExportsTest() : agent_(ServeControlPipe(Script().Greet().Serve(Answer))) {}

  ~IdentityExportsTest() override { Terminate2(); }

  // The last request the agent received.
  test_agent::Received LastRequest() const {
    const std::vector<test_agent::Received> requests = test_agent::RequestsReceived(agent_);
    return requests.empty() ? test_agent::Received{} : requests.back();
  }

  TestAgent& agent_;
};

// A parameter as the exports should send it: a string, or an Int when text
// is null.
struct Param {
  const char* key;
  const char* text;
  std::int32_t number;
};

Param S(const char* key, const char* text) { return {key, text, 0}; }
Param N(const char* key, std::int32_t number) { return {key, nullptr, number}; }

struct WireCase {
  const char* name;
  std::function<StatusData()> call;
  const char* callName;
  std::vector<Param> params;
};

// The parameters travel in the map's own order, so the test compares all
// the bytes the agent got with those of the request built as the library
// should build it.
TEST_F(IdentityExportsTest, EachExportSendsItsCallWithExactlyItsParameters) {
  const WireCase cases[] = {
      {"VUQConnect(false)",
       [] { return VUQConnect("svc-c", false); },
       "kwex.vuqconnect",
       {S("qor.serviceId", "svc-c"), S("sessionid", nullptr), N("productcycleinfo", 1)}},
      {"VUQConnect(true)",
       [] { return VUQConnect("svc-t", true); },
       "kwex.vuqconnect",
       {S("qor.serviceId", "svc-t"), S("sessionid", nullptr), N("productcycleinfo", 0)}},
      {"VUQDisconnect",
       [] { return VUQDisconnect("svc-d", "ref-d"); },
       "kwex.vuqdisconnect",
       {S("qor.serviceId", "svc-d"), S("vuqref", "ref-d")}},
      {"VUQFetchAccessToken",
       [] {
         return VUQFetchAccessToken("svc-a", "ref-a", "client", "secret", "user", "service",
                                    "scope \xc3\xa9");
       },
       "kwex.vuqfetchaccesstoken",
       {S("qor.serviceId", "svc-a"), S("vuqref", "ref-a"), S("clientid", "client"),
        S("clientsecret", "secret"), S("useraccountguid", "user"),
        S("serviceaccountguid", "service"), S("vuqscope", "scope \xc3\xa9")}},
      {"VUQFetchAccounts",
       [] { return VUQFetchAccounts("svc-f", "ref-f", "client-f"); },
       "kwex.vuqfetchaccounts",
       {S("qor.serviceId", "svc-f"), S("vuqref", "ref-f"), S("clientid", "client-f")}},
      {"VUQSetProxyCredentials",
       [] { return VUQSetProxyCredentials("svc-p", "proxy-user", "proxy-pass"); },
       "kwex.vuqsetproxycredentials",
       {S("qor.serviceId", "svc-p"), S("proxyusername", "proxy-user"),
        S("proxypassword", "proxy-pass")}},
  };
  for (const WireCase& c : cases) {
    StatusData status = c.call();
    EXPECT_EQ(status.status, 0) << c.name;
    EXPECT_EQ(status.error, 0) << c.name;
    ASSERT_NE(status.message, nullptr) << c.name;
    EXPECT_STREQ(status.message, "answered");
    FreeStatusData(&status);

    const test_agent::Received request = LastRequest();
    ASSERT_TRUE(request.value) << c.name;
    data::IRZMap* received = test_agent::ParamsOf(request.value.Get());
    // Built the way the library builds its requests, so that the same
    // parameters put in the same order give the same bytes.
    rzfoundation::ncomm::NCRequest* expected =
        rzfoundation::ncomm::NCRequest::Create(Text(c.callName));
    for (const Param& p : c.params) {
      IRZType* value = p.text != nullptr ? static_cast<IRZType*>(Text(p.text)) : Number(p.number);
      // The session is checked on its own.
      if (std::strcmp(p.key, "sessionid") == 0) value = received->Get(Text("sessionid"));
      expected->GetParams()->Put(Text(p.key), value);
    }
    EXPECT_TRUE(expected->GetParams()->Equals(received))
        << c.name << ": " << data::StringWithFormat("%@", received)->GetUTF8();
    EXPECT_EQ(request.bytes, test_agent::RequestBytes(expected)) << c.name;
  }
}

TEST_F(IdentityExportsTest, ConnectSendsTheClientIdOfTheProcess) {
  std::vector<std::string> sessions;
  for (bool flag : {false, true, false}) {
    StatusData status = VUQConnect("svc", flag);
    EXPECT_EQ(status.error, 0);
    FreeStatusData(&status);
    sessions.push_back(
        Utf8(test_agent::ParamsOf(LastRequest().value.Get())->Get(Text("sessionid"))));
  }
  const std::string prefix = std::to_string(IRZEnvironment::Shared()->GetProcessId()) + ".";
  ASSERT_EQ(sessions[0].compare(0, prefix.size(), prefix), 0) << sessions[0];
  const std::string seconds = sessions[0].substr(prefix.size());
  ASSERT_FALSE(seconds.empty());
  EXPECT_EQ(seconds.find_first_not_of("0123456789"), std::string::npos) << sessions[0];
  EXPECT_LE(std::strtoll(seconds.c_str(), nullptr, 10), static_cast<long long>(std::time(nullptr)));
  EXPECT_EQ(sessions[1], sessions[0]);
  EXPECT_EQ(sessions[2], sessions[0]);
}

// Each export with the given service and otherwise valid arguments.
StatusData (*const kExports[])(const char* serviceId) = {
    [](const char* s) { return VUQConnect(s, false); },
    [](const char* s) { return VUQDisconnect(s, "ref"); },
    [](const char* s) { return VUQFetchAccessToken(s, "ref", "client", "secret", "u", "v", "w"); },
    [](const char* s) { return VUQFetchAccounts(s, "ref", "client"); },
    [](const char* s) { return VUQSetProxyCredentials(s, "user", "password"); },
};

TEST_F(IdentityExportsTest, TheAnswerBecomesTheReturnedRecord) {
  struct Case {
    const char* serviceId;
    std::int32_t status;
    const char* message;
    std::int32_t error;
    // The class named by the one ERROR line, or null for none.
    const char* logged;
  };
  const Case cases[] = {
      {"status-3", 3, nullptr, 0, nullptr},
      {"plain", 0, "answered", 0, nullptr},
      {"status-text", 0, nullptr, 1, "rzfoundation::base::RZBadCast: "},
      {"message-number", 0, nullptr, 1, "rzfoundation::base::RZBadCast: "},
      {"no-status", 0, nullptr, 1, "rzfoundation::base::RZNullPtr: "},
      {"remote-error", 0, nullptr, 1, "rzfoundation::ncomm::NCException: refused"},
  };
  for (const Case& c : cases) {
    for (std::size_t index = 0; index < std::size(kExports); ++index) {
      SCOPED_TRACE(std::string(c.serviceId) + " " + std::to_string(index));
      StatusData status = {};
      const std::string log = CaptureLog([&] { status = kExports[index](c.serviceId); });
      EXPECT_EQ(status.status, c.status);
      EXPECT_EQ(status.error, c.error);
      if (c.message == nullptr) {
        EXPECT_EQ(status.message, nullptr);
      } else {
        EXPECT_STREQ(status.message, c.message);
      }
      FreeStatusData(&status);
      EXPECT_EQ(status.message, nullptr);
      ExpectLogged(log, c.logged);
    }
  }
}

// Each export over its string arguments, in the order of its signature.
struct StringExport {
  const char* name;
  int count;
  StatusData (*call)(const char* const* arguments);
};

const StringExport kStringExports[] = {
    {"VUQConnect", 1, [](const char* const* a) { return VUQConnect(a[0], true); }},
    {"VUQDisconnect", 2, [](const char* const* a) { return VUQDisconnect(a[0], a[1]); }},
    {"VUQFetchAccessToken", 7,
     [](const char* const* a) {
       return VUQFetchAccessToken(a[0], a[1], a[2], a[3], a[4], a[5], a[6]);
     }},
    {"VUQFetchAccounts", 3,
     [](const char* const* a) { return VUQFetchAccounts(a[0], a[1], a[2]); }},
    {"VUQSetProxyCredentials", 3,
     [](const char* const* a) { return VUQSetProxyCredentials(a[0], a[1], a[2]); }},
};

constexpr int kMostStrings = 7;
const char kMalformed[] = "\xff";

struct Failure {
  StatusData status;
  std::string log;
};

// Calls the export with "a" for every argument but those set.
Failure CallWith(const StringExport& e, std::vector<std::pair<int, const char*>> set) {
  const char* arguments[kMostStrings] = {"a", "a", "a", "a", "a", "a", "a"};
  for (const auto& argument : set) arguments[argument.first] = argument.second;
  Failure failure = {};
  failure.log = CaptureLog([&] { failure.status = e.call(arguments); });
  return failure;
}

TEST_F(IdentityExportsTest, ANullStringArgumentFailsBeforeAnythingIsSent) {
  for (const StringExport& e : kStringExports) {
    for (int index = 0; index < e.count; ++index) {
      SCOPED_TRACE(std::string(e.name) + " " + std::to_string(index));
      const Failure f = CallWith(e, {{index, nullptr}});
      EXPECT_EQ(f.status.status, 0);
      EXPECT_EQ(f.status.message, nullptr);
      EXPECT_EQ(f.status.error, 1);
      ExpectLogged(f.log, "rzfoundation::base::RZNullPtr: \r\n");
    }
  }
  EXPECT_EQ(agent_.ConnectionCount(), 0);
}

// Of two bad neighbours, the later argument is the one that fails the call.
TEST_F(IdentityExportsTest, ArgumentsAreDecodedFromTheLastToTheFirst) {
  for (const StringExport& e : kStringExports) {
    for (int index = 0; index + 1 < e.count; ++index) {
      const Failure malformedLater = CallWith(e, {{index, nullptr}, {index + 1, kMalformed}});
      EXPECT_NE(malformedLater.log.find("rzfoundation::base::RZIllegalArgument: decode failed"),
                std::string::npos)
          << e.name << " " << index << "\n"
          << malformedLater.log;
      const Failure nullLater = CallWith(e, {{index, kMalformed}, {index + 1, nullptr}});
      EXPECT_NE(nullLater.log.find("rzfoundation::base::RZNullPtr: "), std::string::npos)
          << e.name << " " << index << "\n"
          << nullLater.log;
      EXPECT_EQ(malformedLater.status.error + nullLater.status.error, 2) << e.name;
    }
  }
  EXPECT_EQ(agent_.ConnectionCount(), 0);
}

// The secrets a host gives and the token an agent answers stay out of the
// log on every path an identity call can fail on.
TEST_F(IdentityExportsTest, SecretsAndTokensNeverReachTheLog) {
  const char* const secret = Markers().secret.c_str();
  const char* const password = Markers().password.c_str();
  const std::string badSecret = Markers().secret + "\xff";
  auto fetchToken = [&](const char* serviceId) {
    return VUQFetchAccessToken(serviceId, "ref", "client", secret, "user", "service", "scope");
  };
  auto setProxy = [&](const char* serviceId) {
    return VUQSetProxyCredentials(serviceId, "proxy-user", password);
  };
  std::vector<StatusData> outcomes;
  auto keep = [&](StatusData status) { outcomes.push_back(status); };
  const std::string log = CaptureLog([&] {
    for (const AnswerCase& c : kAnswers) {
      keep(fetchToken(c.serviceId));
      // Only a token request is answered with a token.
      if (std::strncmp(c.serviceId, "token", 5) != 0) keep(setProxy(c.serviceId));
    }
    keep(VUQFetchAccessToken("svc", "ref", "client", badSecret.c_str(), "u", "v", "w"));
    keep(VUQFetchAccessToken("svc", "ref", "client", secret, "u", "v", nullptr));
    keep(VUQSetProxyCredentials(nullptr, "proxy-user", password));
    // No agent: the pooled connection breaks, then the launch fails.
    agent_.Stop();
    keep(fetchToken("svc"));
    keep(setProxy("svc"));
    keep(fetchToken("svc"));
    Terminate2();
    keep(fetchToken("svc"));
    keep(setProxy("svc"));
  });
  std::size_t failures = 0;
  for (StatusData& status : outcomes) {
    failures += static_cast<std::size_t>(status.error);
    FreeStatusData(&status);
  }
  // All but the answers "status-3" (twice), "token" and "token-in-progress"
  // fail, each with its line, so the log holds every failure's text.
  EXPECT_EQ(failures, outcomes.size() - 4);
  EXPECT_EQ(static_cast<std::size_t>(CountErrorLines(log)), failures) << log;
  for (const std::string& marker : {Markers().secret, Markers().password, Markers().token}) {
    EXPECT_EQ(test_agent::MarkerFormIn(log, marker), "") << marker << " in\n" << log;
  }
}

// A value as the agent sends it, to send cut short.
std::string ValueBytes(IRZType* value) {
  RZRef<rzfoundation::io::MemoryChannel> channel(rzfoundation::io::MemoryChannel::Create());
  rzfoundation::io::Serializer::Create(channel.Get(), channel.Get())->Serialize(value)->Flush();
  const rzfoundation::io::Bytes& bytes = channel->Output();
  return std::string(bytes.begin(), bytes.end());
}

using IdentityProtocolTest = test_agent::UserPipesTest;

// An agent that breaks the protocol where the token would come, each
// connection in another way. A connection whose bad answer was read whole
// goes back to the pool, so the next request may fail on it first.
TEST_F(IdentityProtocolTest, SecretsAndTokensStayOutOfTheLogWhenTheAgentBreaksTheProtocol) {
  const std::string token = Markers().token;
  const std::string answer = ValueBytes(test_agent::Result(Results(Number(0), TokenText())));
  IRZType* const tokenFirst[] = {TokenText(), Results(Number(0), TokenText())};
  // The four bytes of an id no value has.
  const std::string unknownId("\0\0\0\x63", 4);
  const std::vector<Script> breaks = {
      // Cut short in the middle of the token.
      Script()
          .Greet()
          .ReceiveValue()
          .SendBytes(answer.substr(0, answer.size() - token.size() / 2))
          .Close(),
      // The token alone where the answer belongs.
      Script().Greet().ReceiveValue().SendValue(TokenText()).Close(),
      // The token where the answer's format belongs.
      Script().Greet().ReceiveValue().SendValue(data::ListWithItems(2, tokenFirst)).Close(),
      // The token behind an id no value has.
      Script().Greet().ReceiveValue().SendBytes(unknownId + token).Close(),
      // The token after a wrong stream tag.
      Script().ReceiveBytes(8).SendBytes(test_agent::StreamTag("XXXX") + token).Close(),
  };
  TestAgent& agent = ServeControlPipe(breaks);
  const std::string secret = Markers().secret;
  int calls = 0;
  int failures = 0;
  const std::string log = CaptureLog([&] {
    for (std::size_t i = 0; i < breaks.size(); ++i) {
      // Until a new connection has served the next script.
      for (int attempt = 0; attempt < 3 && agent.ConnectionCount() <= static_cast<int>(i);
           ++attempt) {
        StatusData status =
            VUQFetchAccessToken("svc", "ref", "client", secret.c_str(), "u", "v", "w");
        ++calls;
        failures += status.error;
        FreeStatusData(&status);
      }
    }
  });
  Terminate2();
  EXPECT_EQ(agent.ConnectionCount(), static_cast<int>(breaks.size()));
  EXPECT_EQ(failures, calls);
  EXPECT_EQ(CountErrorLines(log), failures) << log;
  for (const std::string& marker : {secret, token}) {
    EXPECT_EQ(test_agent::MarkerFormIn(log, marker), "") << marker << " in\n" << log;
  }
}

// Where an answer has no shape, nothing tells where a token would be in it:
// for a token request it is not shown at all, for another call it is, until
// the connection has carried a token request (a late piece of its answer
// may reach any later call).
TEST_F(IdentityProtocolTest, AMalformedAnswerToATokenRequestIsLoggedWithoutItsContents) {
  ServeControlPipe(Script().Greet().Serve([](IRZType* request) {
    IRZType* call = rzfoundation::CheckedCast<data::IRZList>(request)->ItemAt(0);
    const bool tokenCall = Utf8(call) == "kwex.vuqfetchaccesstoken";
    return std::vector<IRZType*>{tokenCall ? TokenText() : Text("visible")};
  }));
  const std::string badCast =
      "rzfoundation::base::RZException: Bad response (Cannot cast "
      "<rzfoundation::data::UTF16String> to <rzfoundation::data::IRZList>): ";
  StatusData status = {};
  ExpectLogged(CaptureLog([&] { status = VUQSetProxyCredentials("svc", "user", "p"); }),
               (badCast + "visible\r\n").c_str());
  EXPECT_EQ(status.error, 1);
  ExpectLogged(
      CaptureLog([&] { status = VUQFetchAccessToken("svc", "ref", "client", "s", "u", "v", "w"); }),
      (badCast + "<redacted>\r\n").c_str());
  EXPECT_EQ(status.error, 1);
  ExpectLogged(CaptureLog([&] { status = VUQSetProxyCredentials("svc", "user", "p"); }),
               (badCast + "<redacted>\r\n").c_str());
  EXPECT_EQ(status.error, 1);
}

// The reference agent, started by the library on the user's control pipe.
using IdentityWithAgentTest = test_agent::ReferenceAgentTest;

TEST_F(IdentityWithAgentTest, ConnectUseAndDisconnect) {
  StatusData connected = VUQConnect("svc", false);
  ASSERT_EQ(connected.error, 0);
  EXPECT_EQ(connected.status, 0);
  ASSERT_NE(connected.message, nullptr);
  const std::string reference = connected.message;
  FreeStatusData(&connected);
  EXPECT_FALSE(reference.empty());

  struct Use {
    StatusData status;
    const char* messageStart;
  };
  Use uses[] = {
      {VUQFetchAccessToken("svc", reference.c_str(), "client", "secret", "user-guid",
                           "service-guid", "scope"),
       "at-"},
      {VUQFetchAccounts("svc", reference.c_str(), "client"), "user-guid,service-guid"},
      {VUQSetProxyCredentials("svc", "proxy-user", "proxy-password"), "Proxy credentials"},
      {VUQDisconnect("svc", reference.c_str()), "Disconnected"},
  };
  for (Use& use : uses) {
    EXPECT_EQ(use.status.error, 0) << use.messageStart;
    EXPECT_EQ(use.status.status, 0) << use.messageStart;
    ASSERT_NE(use.status.message, nullptr) << use.messageStart;
    EXPECT_EQ(std::string(use.status.message).rfind(use.messageStart, 0), 0u) << use.status.message;
    FreeStatusData(&use.status);
  }
  StatusData unknown = VUQDisconnect("svc", "no-such-reference");
  EXPECT_EQ(unknown.error, 0);
  EXPECT_NE(unknown.status, 0);
  FreeStatusData(&unknown);

  Terminate2();
  EXPECT_TRUE(installed_.AwaitAgentEnd());
}

}  // namespace
