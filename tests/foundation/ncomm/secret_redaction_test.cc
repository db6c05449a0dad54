// Secrets in requests, results and responses: marked values that no text
// meant for the log or an exception may carry, while the rest still shows.
#include "foundation/ncomm/redacted_description.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "described.h"
#include "foundation/base/autorelease_pool.h"
#include "foundation/base/checked_cast.h"
#include "foundation/base/exception.h"
#include "foundation/base/ref.h"
#include "foundation/data/int_value.h"
#include "foundation/data/list.h"
#include "foundation/data/list_factory.h"
#include "foundation/data/literal.h"
#include "foundation/data/map.h"
#include "foundation/data/map_factory.h"
#include "foundation/data/mutable_map.h"
#include "foundation/data/string.h"
#include "foundation/data/string_factory.h"
#include "foundation/io/memory_channel.h"
#include "foundation/io/raised_message.h"
#include "foundation/io/serializer.h"
#include "foundation/ncomm/listener.h"
#include "foundation/ncomm/request.h"
#include "foundation/ncomm/response_reader.h"
#include "foundation/ncomm/result.h"

namespace rzfoundation {
namespace ncomm {
namespace {

using io::RaisedMessage;

// Every secret value below contains the marker; nothing else does.
constexpr char kMarker[] = "CANARY";
// A secret added here must also go into the list in Masked(), or the expected texts built from it
// would still hold the value.
constexpr char kClientSecret[] = "CANARY-client-secret";
constexpr char kProxyPassword[] = "CANARY-proxy-password";
constexpr char kToken[] = "CANARY-access-token";
// Written out as text, so that a change of the mask in the described output shows up as a failure
// here.
constexpr char kMask[] = "<redacted>";

// Under this call the value of "message" counts as a secret too; the tests pair the same results
// with other calls, where it shows.
data::IRZString* TokenCall() { return RZ_LITERAL("kwex.vuqfetchaccesstoken"); }

// The values below are autoreleased.
IRZType* Str(const char* utf8) { return data::StringWithUTF8(utf8); }

IRZType* Num(std::int32_t value) { return data::Int::CreateAutoreleased(value); }

IRZType* ListOf(std::vector<IRZType*> items) {
  return data::ListWithItems(static_cast<std::int32_t>(items.size()), items.data());
}

// Alternating keys and values.
data::IRZMutableMap* MapOf(std::vector<IRZType*> keysAndValues) {
  // The capacity counts pairs, so four entries ask for room for 2.
  data::IRZMutableMap* map =
      data::MutableMapWithCapacity(static_cast<std::int32_t>(keysAndValues.size() / 2));
  // Needs an even number of entries: each step reads i and i + 1 unchecked, so three entries would
  // read past the end at i = 2. An empty vector gives an empty map.
  for (std::size_t i = 0; i < keysAndValues.size(); i += 2) {
    map->Put(keysAndValues[i], keysAndValues[i + 1]);
  }
  return map;
}

// text with every secret value in place of its mask.
std::string Masked(std::string text) {
  // The order of the secrets does not matter, since none of them contains another.
  for (const char* secret : {kClientSecret, kProxyPassword, kToken}) {
    const std::string value(secret);
    // The search goes on from where the mask was just put. It ends because the mask contains no
    // secret: in "message = CANARY-access-token" the token is found at 10, replaced, and the next
    // search from 10 finds nothing.
    for (std::size_t at = text.find(value); at != std::string::npos; at = text.find(value, at)) {
      text.replace(at, value.size(), kMask);
    }
  }
  return text;
}

// Object addresses change from run to run; they are reduced to "0X@" so that the result can be
// compared with fixed text and with Described().
std::string Redacted(const data::IRZString* call, const IRZType* value) {
  return WithoutAddresses(RedactedDescription(call, value)->GetUTF8());
}

// The pool is a member, so the autoreleased values that the helpers and the test bodies make stay
// alive until the test's fixture is destroyed.
class SecretRedactionTest : public ::testing::Test {
 protected:
  // The parameters the token request puts, in its order.
  static NCRequest* TokenRequest() {
    // Of the seven parameters only "clientsecret" is to be masked. "clientid" carries a
    // recognisable value, so a test can see that its neighbour survives.
    NCRequest* request = NCRequest::Create(TokenCall());
    data::IRZMutableMap* params = request->GetParams();
    params->Put(RZ_LITERAL("qor.serviceId"), Str("svc"));
    params->Put(RZ_LITERAL("vuqref"), Str("ref-1"));
    params->Put(RZ_LITERAL("clientid"), Str("visible-client"));
    params->Put(RZ_LITERAL("clientsecret"), Str(kClientSecret));
    params->Put(RZ_LITERAL("useraccountguid"), Str("user-guid"));
    params->Put(RZ_LITERAL("serviceaccountguid"), Str("service-guid"));
    params->Put(RZ_LITERAL("vuqscope"), Str("scope"));
    return request;
  }

  // The user name beside the password has to stay readable, which shows that the key decides and
  // not the call as a whole.
  static NCRequest* ProxyRequest() {
    NCRequest* request = NCRequest::Create(RZ_LITERAL("kwex.vuqsetproxycredentials"));
    request->GetParams()
        ->Put(RZ_LITERAL("qor.serviceId"), Str("svc"))
        ->Put(RZ_LITERAL("proxyusername"), Str("visible-user"))
        ->Put(RZ_LITERAL("proxypassword"), Str(kProxyPassword));
    return request;
  }

  // The results are not tied to a call: the token is masked when they are described under
  // TokenCall() and shown under another call.
  static data::IRZMap* TokenResults() {
    return MapOf({Str("status"), Num(0), Str("message"), Str(kToken)});
  }

 private:
  base::AutoReleaseScope pool_;
};

// The value is a function and not an object because the table is initialized before any fixture
// has opened its pool; each value is made inside the running test.
struct DescribeCase {
  const char* name;
  const char* call;
  std::function<IRZType*()> value;
};

const DescribeCase kDescribeCases[] = {
    {"NoSecret", "kwex.vuqfetchaccesstoken",
     [] {
       // With no secret key present, the redacted text has to equal the plain description.
       return MapOf({Str("clientid"), Str("visible"), Str("status"), Num(3)});
     }},
    {"ClientSecret", "kwex.vuqfetchaccesstoken",
     [] {
       return MapOf({Str("clientid"), Str("visible"), Str("clientsecret"), Str(kClientSecret)});
     }},
    {"ProxyPasswordUnderAnyCall", "qor.invoke",
     [] {
       // The password's key is secret whatever the call, unlike "message", which depends on it.
       return MapOf({Str("proxypassword"), Str(kProxyPassword), Str("proxyusername"), Str("u")});
     }},
    {"TokenInsideAResponse", "kwex.vuqfetchaccesstoken",
     [] {
       // The shape of a whole answer, format first and then the map, so the masking has to reach a
       // map held by a list.
       return ListOf({Str("0"), MapOf({Str("status"), Num(0), Str("message"), Str(kToken)})});
     }},
    {"NestedInMapsAndLists", "kwex.vuqfetchaccesstoken",
     [] {
       // Two secrets at different depths, one of them below a list, with plain values around them
       // that must remain.
       return MapOf({Str("outer"), ListOf({Num(1), MapOf({Str("message"), Str(kToken)})}),
                     Str("inner"), MapOf({Str("clientsecret"), Str(kClientSecret)}), Str("plain"),
                     Str("shown")});
     }},
};

TEST_F(SecretRedactionTest, MasksOnlyTheSecretValuesOfTheOwnDescription) {
  for (const DescribeCase& c : kDescribeCases) {
    SCOPED_TRACE(c.name);
    IRZType* value = c.value();
    const std::string redacted = Redacted(data::StringWithUTF8(c.call), value);
    // The expected text is the plain description with the known secrets replaced, so masking too
    // much fails as surely as masking too little.
    EXPECT_EQ(redacted, Masked(Described(value)));
    // Does not rely on Masked(): a piece of a secret left behind would still be found by its
    // marker.
    EXPECT_EQ(redacted.find(kMarker), std::string::npos) << redacted;
  }
}

TEST_F(SecretRedactionTest, ANullSecretIsMaskedAndOtherNullsShow) {
  // The key alone decides, so the text does not even tell that the secret is null. "clientid" is
  // listed first although it was put second.
  data::IRZMap* map = MapOf({Str("clientsecret"), nullptr, Str("clientid"), nullptr});
  EXPECT_EQ(Redacted(TokenCall(), map),
            "<rzfoundation::data::MutableMap 0X@> { count = 2, pairs = (\r\n"
            "\tclientid = (null)\r\n"
            "\tclientsecret = <redacted>\r\n"
            ") }");
}

TEST_F(SecretRedactionTest, ASecretValueOfAnotherKindIsMaskedWhole) {
  // The token sits in a list under the secret key. The mask replaces the list as a whole, so its
  // class and count do not show either.
  data::IRZMap* map = MapOf({Str("message"), ListOf({Str(kToken)})});
  EXPECT_EQ(Redacted(TokenCall(), map),
            "<rzfoundation::data::MutableMap 0X@> { count = 1, pairs = (\r\n"
            "\tmessage = <redacted>\r\n"
            ") }");
}

TEST_F(SecretRedactionTest, TheMessageOfOtherCallsAndNonStringKeysShow) {
  IRZType* results = MapOf({Str("status"), Num(0), Str("message"), Str(kToken)});
  const std::string shown = Redacted(RZ_LITERAL("kwex.vuqfetchaccounts"), results);
  EXPECT_EQ(shown, Described(results));
  EXPECT_NE(shown.find(kToken), std::string::npos);
  // A key that is not a string cannot name a secret, so its value shows even under the token call.
  IRZType* numberKey = MapOf({Num(7), Str(kToken)});
  EXPECT_EQ(Redacted(TokenCall(), numberKey), Described(numberKey));
}

TEST_F(SecretRedactionTest, DescribingLeavesTheValuesAsTheyAre) {
  NCRequest* request = TokenRequest();
  // This copy is owned by the test, hence the Release below. It keeps the contents from before, to
  // be compared after the description was made.
  data::IRZMap* before = data::CreateMapCopy(request->GetParams());
  // The text is dropped; what counts is that masking does not write into the request's own
  // parameters.
  Described(request);
  EXPECT_TRUE(request->GetParams()->Equals(before));
  IRZType::Release(before);

  // What the connection writes still carries the secret.
  RZRef<io::MemoryChannel> channel(io::MemoryChannel::Create());
  io::IRZSerializer* writer = io::Serializer::Create(channel.Get(), channel.Get());
  IRZType* message[] = {request->GetCall(), request->GetParams()};
  writer->Serialize(data::ListWithItems(2, message));
  // A second channel is filled with the bytes written, so that reading begins at the start of the
  // message.
  RZRef<io::MemoryChannel> reading(io::MemoryChannel::Create(channel->Output()));
  auto* sent = CheckedCast<data::IRZList>(
      io::Serializer::Create(reading.Get(), reading.Get())->Deserialize());
  EXPECT_TRUE(CheckedCast<data::IRZMap>(sent->ItemAt(1))
                  ->Get(RZ_LITERAL("clientsecret"))
                  ->Equals(Str(kClientSecret)));
}

TEST_F(SecretRedactionTest, RequestsShowEverythingButTheirSecretParameters) {
  for (NCRequest* request : {TokenRequest(), ProxyRequest()}) {
    const std::string text = Described(request);
    SCOPED_TRACE(text);
    EXPECT_EQ(text,
              "<rzfoundation::ncomm::NCRequest 0X@> { call = " + Described(request->GetCall()) +
                  ", params = " + Masked(Described(request->GetParams())) + " }");
    EXPECT_EQ(text.find(kMarker), std::string::npos);
  }
  // These checks do not go through Masked(). The leading tab and the closing line break tie each
  // match to a whole pair, so a value with leftovers after the mask would not match.
  const std::string token = Described(TokenRequest());
  EXPECT_NE(token.find("\tclientsecret = <redacted>\r\n"), std::string::npos);
  EXPECT_NE(token.find("\tclientid = visible-client\r\n"), std::string::npos);
  const std::string proxy = Described(ProxyRequest());
  EXPECT_NE(proxy.find("\tproxypassword = <redacted>\r\n"), std::string::npos);
  EXPECT_NE(proxy.find("\tproxyusername = visible-user\r\n"), std::string::npos);
}

TEST_F(SecretRedactionTest, TheTokenResultShowsItsStatusButNotItsMessage) {
  NCResult* result = NCResult::Create(TokenCall(), TokenResults());
  const std::string text = Described(result);
  EXPECT_EQ(text,
            "<rzfoundation::ncomm::NCResult 0X@> { call = kwex.vuqfetchaccesstoken, "
            "results = " +
                Masked(Described(result->GetResults())) + " }");
  // The status is the plain neighbour of the masked message and has to stay readable for the log.
  EXPECT_NE(text.find("\tstatus = 0\r\n"), std::string::npos);
  EXPECT_NE(text.find("\tmessage = <redacted>\r\n"), std::string::npos);
  EXPECT_EQ(text.find(kMarker), std::string::npos);
  // The caller still gets the token itself.
  EXPECT_TRUE(result->GetResults()->Get(RZ_LITERAL("message"))->Equals(Str(kToken)));
}

TEST_F(SecretRedactionTest, TheMessageOfAnotherResultShows) {
  // The same results as in the previous test; only the call differs, and with it the treatment of
  // "message".
  const std::string text =
      Described(NCResult::Create(RZ_LITERAL("kwex.vuqfetchaccounts"), TokenResults()));
  EXPECT_NE(text.find(std::string("\tmessage = ") + kToken + "\r\n"), std::string::npos);
}

// The prefix is the text expected before the mask: the reason for the failure, which may name
// classes but no values.
struct BadResponseCase {
  const char* name;
  std::function<IRZType*()> response;
  const char* prefix;
};

const BadResponseCase kBadResponseCases[] = {
    {"FormatAString",
     [] {
       // The format is the text "0" where a number is needed, so the first cast fails although the
       // map itself is well formed.
       return ListOf({Str("0"), MapOf({Str("status"), Num(0), Str("message"), Str(kToken)})});
     },
     "Bad response (Cannot cast <rzfoundation::data::UTF16String> to "
     "<rzfoundation::data::IRZNumber>): "},
    {"NotAList",
     [] {
       return MapOf({Str("status"), Num(0), Str("message"), Str(kToken)});
     },
     "Bad response (Cannot cast <rzfoundation::data::MutableMap> to "
     "<rzfoundation::data::IRZList>): "},
    {"ProgressAString",
     [] {
       // Format 2 is a progress report; its "progress" is text, so the number cast fails.
       return ListOf({Num(2), MapOf({Str("progress"), Str("half"), Str("message"), Str(kToken)})});
     },
     "Bad response (Cannot cast <rzfoundation::data::UTF16String> to "
     "<rzfoundation::data::IRZNumber>): "},
    {"EchoedSecretInAnErrorOfTheWrongKind",
     [] {
       // Format 1 is an error, whose "errWhy" must be a string but is a number here. The map
       // repeats the client secret as well, so two secrets are at stake.
       return ListOf({Num(1), MapOf({Str("errWhy"), Num(5), Str("clientsecret"), Str(kClientSecret),
                                     Str("message"), Str(kToken)})});
     },
     "Bad response (Cannot cast <rzfoundation::data::Int> to "
     "<rzfoundation::data::IRZString>): "},
    {"UnknownFormat",
     [] {
       // No cast fails here: the number 3 is read, but it is no known format, so the prefix has no
       // cast text.
       return ListOf({Num(3), MapOf({Str("status"), Num(0), Str("message"), Str(kToken)})});
     },
     "Unknown response format: "},
};

// A bad answer has no shape that tells where the token is in it, so none
// of it is quoted.
TEST_F(SecretRedactionTest, ABadAnswerToATokenRequestIsNotQuoted) {
  NCRequest* request = TokenRequest();
  NullListener listener;
  for (const BadResponseCase& c : kBadResponseCases) {
    SCOPED_TRACE(c.name);
    IRZType* response = c.response();
    const std::string message = WithoutAddresses(
        RaisedMessage<base::RZException>([&] { InterpretResponse(request, response, listener); }));
    // Compared as a whole, so nothing of the response may follow the mask.
    EXPECT_EQ(message, std::string(c.prefix) + kMask);
  }
}

TEST_F(SecretRedactionTest, ABadCastOfATokenNamesOnlyTheClasses) {
  NCRequest* request = TokenRequest();
  // The report itself is well formed; the failure comes from the listener, which casts the task
  // name "copy" to a map.
  struct ReactingListener final : INCListener {
    void OnProgress(INCRequest*, data::IRZString* taskName, double) override {
      CheckedCast<data::IRZMap>(taskName);
    }
  } listener;
  EXPECT_EQ(RaisedMessage<base::RZBadCast>([] { CheckedCast<data::IRZMap>(Str(kToken)); }),
            "Cannot cast <rzfoundation::data::UTF16String> to <rzfoundation::data::IRZMap>");
  // The cast inside the listener fails the progress report, which is then
  // not quoted either.
  IRZType* report = ListOf({Num(2), MapOf({Str("taskname"), Str("copy"), Str("message"),
                                           Str(kToken), Str("progress"), Num(1)})});
  const std::string message = WithoutAddresses(
      RaisedMessage<base::RZException>([&] { InterpretResponse(request, report, listener); }));
  EXPECT_EQ(message, std::string("Bad response (Cannot cast <rzfoundation::data::UTF16String> to "
                                 "<rzfoundation::data::IRZMap>): ") +
                         kMask);
}

TEST_F(SecretRedactionTest, OtherCallsQuoteTheirMessage) {
  NCRequest* request = NCRequest::Create(RZ_LITERAL("qor.invoke"));
  NullListener listener;
  // The same unknown format as in the token cases, but under a call whose answers may be quoted,
  // so the description follows the prefix in place of the mask.
  IRZType* response = ListOf({Num(3), MapOf({Str("message"), Str("visible-message")})});
  EXPECT_EQ(WithoutAddresses(RaisedMessage<base::RZException>(
                [&] { InterpretResponse(request, response, listener); })),
            "Unknown response format: " + AsQuoted(Described(response)));
}

}  // namespace
}  // namespace ncomm
}  // namespace rzfoundation
