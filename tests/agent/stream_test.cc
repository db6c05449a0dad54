// The start and the end of a connection, and requests that are not what the
// agent expects.
#include <gtest/gtest.h>

#include <string>

#include "agent_client.h"
#include "agent_fixture.h"
#include "foundation/data/list_factory.h"
#include "foundation/data/nil.h"

namespace kwex {
namespace hestal {
namespace agent {
namespace {

using StreamTest = AgentTest;

// The explicit length of 8 is needed because a plain C string would end at the first zero byte.
// The last four bytes, read high byte first, are 0x0000012C = 256 + 44 = 300, the same number the
// handshake test expects for "protocol".
const std::string kTag("RZNC\0\0\x01\x2C", 8);

TEST_F(StreamTest, AnswersTagAndHandshakeThenServesUntilTheNullValue) {
  StartAgent();
  AgentClient client(ControlPipe());
  ASSERT_NE(client.Handshake(), nullptr);
  EXPECT_EQ(StringOf(client.Handshake(), "agent"), "YAVHestal");
  for (const char* key : {"protocol", "version"}) {
    // The cast gives null both for a missing key and for a value that is no number, so the
    // assertion must stand before IntValue.
    auto* number = dynamic_cast<data::IRZNumber*>(client.Handshake()->Get(Text(key)));
    ASSERT_NE(number, nullptr) << key;
    EXPECT_EQ(number->IntValue(), 300) << key;
  }
  // Three calls on one connection show that an answer does not end the stream.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(StatusOf(client.Call("qor_start_jvm", MapOf({}))), 0);

  // Nil in the place of a request is the client's goodbye. The agent then closes its end, which
  // AgentClosed checks.
  client.Send(data::Nil::Instance());
  EXPECT_TRUE(client.AgentClosed());
}

// What the agent does with a client that opens the stream otherwise: it
// answers with reply, then closes its end.
struct OpeningCase {
  const char* name;
  // Written to the pipe byte for byte, so it holds the tag and, where a case gets that far, the
  // value sent as handshake.
  std::string opening;
  std::string reply;
};

// A wrong opening costs the client its connection, so each case connects anew to the one running
// agent.
TEST_F(StreamTest, DropsClientsThatOpenTheStreamOtherwise) {
  // Each length counts the embedded zeros and must be changed along with its literal. In "\x01x"
  // the escape ends because x is no hex digit; a letter from a to f there would be read as part of
  // the number.
  const OpeningCase cases[] = {
      {"another tag", std::string("RZNX\0\0\x01\x2C", 8), ""},
      // The client learns which protocol the agent speaks.
      {"protocol 301", std::string("RZNC\0\0\x01\x2D", 8), kTag},
      {"a list as handshake", kTag + std::string("\0\0\0\x06\0\0\0\0", 8), kTag},
      {"a string as handshake", kTag + std::string("\0\0\0\x04\0\0\0\x01x\0\0\0", 12), kTag},
  };
  StartAgent();
  for (const OpeningCase& test : cases) {
    SCOPED_TRACE(test.name);
    AgentClient client(MainPipe(), AgentClient::kRaw);
    client.WriteBytes(reinterpret_cast<const std::uint8_t*>(test.opening.data()),
                      test.opening.size());
    // Asking for one byte more than the reply makes surplus output visible: with kTag it asks for
    // 9 bytes and must get 8.
    EXPECT_EQ(client.ReadBytes(test.reply.size() + 1), test.reply);
  }
  // The agent goes on serving others.
  AgentClient client(MainPipe());
  EXPECT_EQ(StatusOf(client.Call("qor_start_jvm", MapOf({}))), 0);
}

// Once the handshake is done, a message of the wrong shape costs the client an error answer but
// not its connection.
TEST_F(StreamTest, AnswersMessagesThatAreNoRequestsWithAnErrorAndGoesOn) {
  IRZType* const oneItem[] = {Text("qor_start_jvm")};
  IRZType* const numberFirst[] = {Number(1), MapOf({})};
  IRZType* const noMap[] = {Text("qor_start_jvm"), Text("x")};
  // Each message breaks the request form in one way: no list, a list that is too short, a number
  // where the name belongs, a string where the map belongs, a bare number, and a map.
  IRZType* const messages[] = {
      Text("qor_start_jvm"),
      data::ListWithItems(1, oneItem),
      data::ListWithItems(2, numberFirst),
      data::ListWithItems(2, noMap),
      Number(5),
      MapOf({{"qor_start_jvm", MapOf({})}}),
  };
  StartAgent();
  AgentClient client(ControlPipe());
  for (IRZType* message : messages) {
    SCOPED_TRACE(data::StringWithFormat("%@", message)->GetUTF8());
    client.Send(message);
    auto* answer = dynamic_cast<data::IRZList*>(client.Receive());
    ASSERT_NE(answer, nullptr);
    // An answer is a pair of a status number and a map. The count is asserted first because both
    // items are read below without further checks.
    ASSERT_EQ(answer->GetCount(), 2);
    EXPECT_EQ(static_cast<data::IRZNumber*>(answer->ItemAt(0))->IntValue(), 1);
    auto* error = static_cast<data::IRZMap*>(answer->ItemAt(1));
    EXPECT_EQ(StringOf(error, "errReason"), "kBadRequest");
    EXPECT_EQ(StringOf(error, "errWhy"),
              "A request is a list of a call name and a map of parameters");
  }
  // This request has the right form, so it gets past the shape check and fails on its name, with a
  // reason of its own.
  const RemoteError unknown = client.CallFailing("no.such.call", MapOf({}));
  EXPECT_EQ(unknown.reason, "kUnknownCall");
  EXPECT_EQ(unknown.text, "Unknown call \"no.such.call\"");
  // A normal call at the end shows that requests and answers are still in step after all the
  // errors.
  EXPECT_EQ(StatusOf(client.Call("qor_start_jvm", MapOf({}))), 0);
}

TEST_F(StreamTest, CarriesValuesLargerThanItsBuffersBothWays) {
  std::string request;
  // Counting upwards makes a lost, repeated or swapped piece show in the comparison. The loop
  // stops after "18518 ", at 100004 bytes.
  for (int i = 0; request.size() < 100000; ++i) request += std::to_string(i) + " ";
  StartAgent();
  AgentClient client(MainPipe());
  data::IRZMap* results =
      client.Call("qor.invoke", MapOf({{"qor.serviceId", Text("echo")},
                                       {"qor.function", Text("echo")},
                                       {"qor.request", Text(request.c_str())}}));
  // The echo service returns the request, so one comparison covers the way in and the way back.
  EXPECT_EQ(StringOf(results, "response"), request);
}

}  // namespace
}  // namespace agent
}  // namespace hestal
}  // namespace kwex
