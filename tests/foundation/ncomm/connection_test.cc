#include "foundation/ncomm/connection.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <typeinfo>
#include <vector>

#include "agent_fixture.h"
#include "described.h"
#include "foundation/base/exception.h"
#include "foundation/base/ref.h"
#include "foundation/data/int_value.h"
#include "foundation/data/list_factory.h"
#include "foundation/data/map_factory.h"
#include "foundation/data/nil.h"
#include "foundation/io/raised_message.h"
#include "foundation/io/timeout_channel.h"
#include "foundation/ncomm/connection_opener.h"
#include "foundation/ncomm/result.h"
#include "foundation/ncomm/service.h"
#include "foundation/system/sys_error.h"
#include "platform/win32.h"

namespace rzfoundation {
namespace ncomm {
namespace {

// A string as the wire carries it: type, length, UTF-8, zeros up to a
// multiple of 4.
std::string StringItem(const std::string& text) {
  std::string bytes = Hex("00 00 00 04");
  for (int shift = 24; shift >= 0; shift -= 8) {
    // The high byte goes first, so a size of 5 is written as 00 00 00 05. The length counts the
    // text alone, without its padding.
    bytes.push_back(static_cast<char>((text.size() >> shift) & 0xFF));
  }
  bytes += text;
  // The outer remainder keeps a length that is already a multiple of 4 from gaining four zeros: 5
  // bytes get (4 - 1) % 4 = 3 zeros, 8 bytes get 4 % 4 = 0.
  bytes.append((4 - text.size() % 4) % 4, '\0');
  return bytes;
}

// An integer is the type word and the value, high byte first, 8 bytes in all and so without
// padding: 300 ends in 00 00 01 2C.
std::string IntItem(std::uint32_t value) {
  std::string bytes = Hex("00 00 00 01");
  for (int shift = 24; shift >= 0; shift -= 8) {
    bytes.push_back(static_cast<char>((value >> shift) & 0xFF));
  }
  return bytes;
}

// The file name of this test program, as the system reports its path.
std::string ExecutableFileName() {
  WCHAR path[MAX_PATH];
  const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::string name;
  for (DWORD i = 0; i < length; ++i) {
    if (path[i] == '/' || path[i] == '\\') {
      // Starting over at each separator leaves only what follows the last one.
      name.clear();
    } else {
      name.push_back(static_cast<char>(path[i]));
    }
  }
  return name;
}

using ConnectionTest = AgentTest;

// The library's side of a whole connection, byte for byte. The host's name
// and process id are this test's, so the handshake has the 120 bytes of a
// 13- to 16-byte client id only for such a name; everything else is fixed.
TEST_F(ConnectionTest, WholeConnectionOnTheWire) {
  // Both ends send the same tag: the script replies with it, and the first bytes received from the
  // library are compared with it.
  const std::string tag = Hex("52 5A 4E 43 00 00 01 2C");
  const std::string response =
      Hex("00 00 00 06 00 00 00 02"
          "00 00 00 01 00 00 00 00"
          "00 00 00 07 00 00 00 01"
          "00 00 00 04 00 00 00 08 72 65 73 70 6F 6E 73 65"
          "00 00 00 04 00 00 00 02 6F 6B 00 00");
  // Guards the handwritten bytes against a slip: 8 for the list header, 8 for the integer, 8 for
  // the map header, 16 for "response" and 12 for the padded "ok" make 52.
  ASSERT_EQ(response.size(), 52u);
  // The agent reads before each send, so the library has to speak first at every stage: tag,
  // handshake, request. The three reads become received[0] to received[2]; the empty map in
  // between is the handshake reply.
  StartAgent(Script()
                 .ReceiveBytes(8)
                 .SendBytes(tag)
                 .ReceiveValue()
                 .SendBytes(Hex("00 00 00 07 00 00 00 00"))
                 .ReceiveValue()
                 .SendBytes(response));
  {
    base::AutoReleaseScope scope;
    NCService* service = NCService::Create(Factory(), 1, 0);
    NCRequest* request = NCRequest::Create(RZ_LITERAL("qor.invoke"));
    request->GetParams()
        ->Put(RZ_LITERAL("qor.serviceId"), RZ_LITERAL("alpha"))
        ->Put(RZ_LITERAL("qor.function"), RZ_LITERAL("run"))
        ->Put(RZ_LITERAL("qor.request"), RZ_LITERAL("x"));
    INCResult* result = service->Execute(request);
    EXPECT_TRUE(result->GetCall()->Equals(RZ_LITERAL("qor.invoke")));
    EXPECT_TRUE(result->GetResults()->Equals(
        data::MapWithKeysAndValues(RZ_LITERAL("response"), RZ_LITERAL("ok"), nullptr)));
    service->Dispose(false);
  }
  ASSERT_TRUE(Agent().AwaitEnd(0));

  const ConnectionRecord record = Agent().Record(0);
  EXPECT_EQ(record.failure, "");
  // Has to be an ASSERT, because the lines below index all three entries.
  ASSERT_EQ(record.received.size(), 3u);
  EXPECT_EQ(record.received[0].bytes, tag);
  const auto pid = static_cast<std::uint32_t>(GetCurrentProcessId());
  const std::string clientId = ExecutableFileName() + "-" + std::to_string(pid);
  // Without the client id the handshake has 96 bytes. The id adds 8 plus its padded length, so an
  // id padded to 16 bytes gives 120.
  EXPECT_EQ(record.received[1].bytes,
            Hex("00 00 00 07 00 00 00 04"
                "00 00 00 04 00 00 00 09 63 6C 69 65 6E 74 2D 69 64 00 00 00") +
                StringItem(clientId) +
                Hex("00 00 00 04 00 00 00 07 76 65 72 73 69 6F 6E 00"
                    "00 00 00 01 00 00 01 2C"
                    "00 00 00 04 00 00 00 03 70 69 64 00") +
                IntItem(pid) +
                Hex("00 00 00 04 00 00 00 08 70 72 6F 74 6F 63 6F 6C"
                    "00 00 00 01 00 00 01 2C"));
  // The parameters travel as request, function, serviceId, the reverse of the Put calls above.
  // Comparing raw bytes pins this order too, so a change in how the map orders its pairs fails
  // here even though the content is equal.
  const std::string request =
      Hex("00 00 00 06 00 00 00 02"
          "00 00 00 04 00 00 00 0A 71 6F 72 2E 69 6E 76 6F 6B 65 00 00"
          "00 00 00 07 00 00 00 03"
          "00 00 00 04 00 00 00 0B 71 6F 72 2E 72 65 71 75 65 73 74 00"
          "00 00 00 04 00 00 00 01 78 00 00 00"
          "00 00 00 04 00 00 00 0C 71 6F 72 2E 66 75 6E 63 74 69 6F 6E"
          "00 00 00 04 00 00 00 03 72 75 6E 00"
          "00 00 00 04 00 00 00 0D 71 6F 72 2E 73 65 72 76 69 63 65 49 64 00 00 00"
          "00 00 00 04 00 00 00 05 61 6C 70 68 61 00 00 00");
  ASSERT_EQ(request.size(), 140u);
  EXPECT_EQ(record.received[2].bytes, request);
  // After the request nothing but the closing value may follow.
  EXPECT_EQ(record.rest, ClosingValue());
}

// How an agent that breaks the start of a connection is refused.
struct Refusal {
  const char* name;
  // A function instead of a finished Script, because kRefusals is built during static
  // initialization, before a fixture exists. The script and the autoreleased objects in its
  // replies are made only when the test calls it.
  std::function<Script()> script;
  // A reference suffices: type_info cannot be copied, and the object typeid names lives until the
  // program ends.
  const std::type_info& exception;
  // Addresses of objects written "0X@".
  const char* message;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in failure
// messages instead of the bytes of the struct.
void PrintTo(const Refusal& refusal, std::ostream* out) { *out << refusal.name; }

// Reads the library's 8 tag bytes, then replies with tag, which may be wrong or cut short. The
// returned script can be extended with further steps.
Script WithTag(const std::string& tag) { return Script().ReceiveBytes(8).SendBytes(tag); }

// Serves as a handshake reply of the wrong type and as an arbitrary value to send. The
// ListAsHandshakeReply message spells out both items, so it has to change along with them.
IRZType* ListReply() {
  IRZType* items[] = {RZ_LITERAL("map"), data::Int::CreateAutoreleased(1)};
  return data::ListWithItems(2, items);
}

const char kTagMessage[] = "Bad ncomm stream (missing 'RZNC' tag)";

const Refusal kRefusals[] = {
    {"TagFirstByte", [] { return WithTag(StreamTag("XZNC", 301)); }, typeid(base::RZException),
     kTagMessage},
    {"TagSecondByte", [] { return WithTag(StreamTag("RXNC", 301)); }, typeid(base::RZException),
     kTagMessage},
    {"TagThirdByte", [] { return WithTag(StreamTag("RZXC", 301)); }, typeid(base::RZException),
     kTagMessage},
    {"TagLastByte", [] { return WithTag(StreamTag("RZNc", 300)); }, typeid(base::RZException),
     kTagMessage},
    {"Protocol301", [] { return WithTag(StreamTag("RZNC", 301)); }, typeid(base::RZException),
     "Connection handshake failed (protocol: 301)"},
    {"Protocol299", [] { return WithTag(StreamTag("RZNC", 299)); }, typeid(base::RZException),
     "Connection handshake failed (protocol: 299)"},
    {"ListAsHandshakeReply", [] { return Script().Greet(ListReply()); }, typeid(base::RZException),
     "Bad handshake: <rzfoundation::data::MutableList 0X@> { count = 2, values = (\\r\\n"
     "\\t0 : map\\r\\n\\t1 : 1\\r\\n) }"},
    {"StringAsHandshakeReply", [] { return Script().Greet(RZ_LITERAL("hello")); },
     typeid(base::RZException), "Bad handshake: hello"},
    {"NullAsHandshakeReply", [] { return Script().Greet(data::Nil::Instance()); },
     typeid(base::RZException), "Bad handshake: null"},
    {"ClosedInsideTheTag", [] { return WithTag("RZN").Close(); }, typeid(io::RZEndOfFile),
     "<End Of File>"},
    {"ClosedInsideTheHandshakeReply",
     [] {
       return WithTag(StreamTag())
           .ReceiveValue()
           .SendBytes(Hex("00 00 00 07 00 00 00 01 00 00 00 04 00 00 00 05 72"))
           .Close();
     },
     typeid(io::RZEndOfFile), "<End Of File>"},
};

class RefusalTest : public AgentTest, public ::testing::WithParamInterface<Refusal> {};

TEST_P(RefusalTest, OpeningFailsWithItsMessage) {
  const Refusal& refusal = GetParam();
  StartAgent(refusal.script());
  try {
    OpenConnection(Factory()->CreateChannel(), 0);
    ADD_FAILURE() << "the connection opened";
  } catch (const base::RZException& exception) {
    EXPECT_EQ(typeid(exception), refusal.exception) << typeid(exception).name();
    EXPECT_EQ(WithoutAddresses(exception.Message()->GetUTF8()), refusal.message);
  }
}

INSTANTIATE_TEST_SUITE_P(Agents, RefusalTest, ::testing::ValuesIn(kRefusals),
                         [](const ::testing::TestParamInfo<Refusal>& info) {
                           // GoogleTest makes this part of the test's name, so names in the table
                           // must be unique and free of spaces and punctuation.
                           return std::string(info.param.name);
                         });

TEST_F(ConnectionTest, RefusedTagStopsBeforeTheHandshake) {
  StartAgent(WithTag(StreamTag("RZNX", 300)));
  {
    base::AutoReleaseScope scope;
    EXPECT_THROW(OpenConnection(Factory()->CreateChannel(), 0), base::RZException);
  }
  ASSERT_TRUE(Agent().AwaitEnd(0));
  EXPECT_EQ(Agent().Record(0).rest, "");
}

TEST_F(ConnectionTest, AcceptsAnyMapAsHandshakeReply) {
  IRZType* nested[] = {RZ_LITERAL("a"), data::Int::CreateAutoreleased(2)};
  StartAgent(Script()
                 .Greet(data::MapWithKeysAndValues(RZ_LITERAL("agent"), RZ_LITERAL("4.2"),
                                                   RZ_LITERAL("features"),
                                                   data::ListWithItems(2, nested), nullptr))
                 .Answer({test_agent::Result(data::MapWithKeysAndValues(nullptr, nullptr))}));
  Connection* connection = OpenConnection(Factory()->CreateChannel(), 0);
  connection->Send(ListReply());
  EXPECT_TRUE(CheckedCast<data::IRZList>(connection->Receive())->GetCount() == 2);
  EXPECT_TRUE(connection->IsReusable());
}

TEST_F(ConnectionTest, CloseSendsTheNullValueOnce) {
  StartAgent(Script().Greet());
  {
    base::AutoReleaseScope scope;
    Connection* connection = OpenConnection(Factory()->CreateChannel(), 0);
    connection->Close();
    connection->Close();
  }
  ASSERT_TRUE(Agent().AwaitEnd(0));
  EXPECT_EQ(Agent().Record(0).rest, ClosingValue());
}

TEST_F(ConnectionTest, ClosingAfterTheAgentHasGoneRaisesNothing) {
  StartAgent(Script().Greet().Close());
  Connection* connection = OpenConnection(Factory()->CreateChannel(), 0);
  ASSERT_TRUE(Agent().AwaitEnd(0));
  EXPECT_NO_THROW(connection->Close());
}

// Whatever fails a transfer leaves the stream out of step.
TEST_F(ConnectionTest, FailedReceiveEndsReuse) {
  StartAgent(Script().Greet().Close());
  Connection* connection = OpenConnection(Factory()->CreateChannel(), 0);
  EXPECT_THROW(connection->Receive(), io::RZEndOfFile);
  EXPECT_FALSE(connection->IsReusable());
}

TEST_F(ConnectionTest, FailedSendEndsReuse) {
  StartAgent(Script().Greet().Close());
  Connection* connection = OpenConnection(Factory()->CreateChannel(), 0);
  ASSERT_TRUE(Agent().AwaitEnd(0));
  // A pipe may take one write after its far end has gone; the next fails.
  EXPECT_THROW(
      {
        connection->Send(RZ_LITERAL("first"));
        connection->Send(RZ_LITERAL("second"));
      },
      base::IRZException);
  EXPECT_FALSE(connection->IsReusable());
}

TEST_F(ConnectionTest, RefusedTimeoutKeepsTheConnection) {
  StartAgent(
      Script().Greet().Answer({test_agent::Result(data::MapWithKeysAndValues(nullptr, nullptr))}));
  Connection* connection = OpenConnection(Factory()->CreateChannel(), 0);
  EXPECT_NO_THROW(connection->SetTimeout(-1.0));
  connection->Send(ListReply());
  EXPECT_NO_THROW(connection->Receive());
  EXPECT_TRUE(connection->IsReusable());
}

TEST_F(ConnectionTest, RequestLimitEndsReuseAtItsLastRequest) {
  StartAgent(Script().Greet());
  Connection* connection = OpenConnection(Factory()->CreateChannel(), 2);
  connection->CountRequest(RZ_LITERAL("call"));
  EXPECT_TRUE(connection->IsReusable());
  connection->CountRequest(RZ_LITERAL("call"));
  EXPECT_FALSE(connection->IsReusable());
}

TEST_F(ConnectionTest, NoRequestLimitKeepsReusing) {
  StartAgent(Script().Greet());
  Connection* connection = OpenConnection(Factory()->CreateChannel(), 0);
  for (int i = 0; i < 100; ++i) connection->CountRequest(RZ_LITERAL("call"));
  EXPECT_TRUE(connection->IsReusable());
}

// Larger than the writer's buffer, so it reaches the pipe in several writes.
TEST_F(ConnectionTest, LargeValueArrivesWhole) {
  StartAgent(Script().Greet().ReceiveValue());
  const std::string text(20000, 'v');
  data::IRZString* value = data::StringWithUTF8(text.c_str());
  Connection* connection = OpenConnection(Factory()->CreateChannel(), 0);
  connection->Send(value);
  ASSERT_TRUE(Agent().AwaitReceived(0, 3));
  const ConnectionRecord record = Agent().Record(0);
  EXPECT_TRUE(record.received[2].value->Equals(value));
  EXPECT_EQ(record.received[2].bytes.size(), 8 + text.size());
}

TEST_F(ConnectionTest, FactoryFailurePropagates) {
  // No agent serves the pipe.
  EXPECT_THROW(OpenConnection(Factory()->CreateChannel(), 0), io::RZFileNotFound);
}

// The opening leaves its limit on the channel, so that is where it shows.
TEST_F(ConnectionTest, TheOpeningWaitsTwoMinutesUnlessToldOtherwise) {
  EXPECT_EQ(kOpeningTimeout, 120.0);
  StartAgent({Script().Greet(), Script().Greet()});
  io::IRZTimeoutChannel* channel = Factory()->CreateChannel();
  OpenConnection(channel, 0);
  EXPECT_EQ(channel->GetTimeout(), kOpeningTimeout);
  channel = Factory()->CreateChannel();
  OpenConnection(channel, 0, 7.5);
  EXPECT_EQ(channel->GetTimeout(), 7.5);
}

// The limit is one for the whole opening: an agent that sends its tag a byte
// at a time, each well within the limit, still fails the opening once the
// limit has passed since it began.
TEST_F(ConnectionTest, AnAgentThatDripsItsOpeningFailsItOnceTheWholeLimitHasPassed) {
  Script drip = Script().ReceiveBytes(8);
  for (char byte : StreamTag()) drip.SendBytes(std::string(1, byte)).Delay(0.1);
  StartAgent(drip.ReceiveValue().SendValue(data::MapWithKeysAndValues(nullptr, nullptr)));
  base::AutoReleaseScope scope;
  EXPECT_EQ(io::RaisedMessage<io::RZTimeOut>(
                [&] { OpenConnection(Factory()->CreateChannel(), 0, 0.35); }),
            "Pipe operation timed out");
}

TEST_F(ConnectionTest, ANullChannelIsRefused) {
  EXPECT_THROW(OpenConnection(nullptr, 0), base::RZNullPtr);
}

// An agent that goes silent while the connection opens holds it up no
// longer than the opening limit, at the tag and at the handshake reply.
TEST_F(ConnectionTest, ASilentAgentFailsTheOpeningOnceItsLimitRunsOut) {
  StartAgent({Script().ReceiveBytes(8).WaitForSignal(),
              WithTag(StreamTag()).ReceiveValue().WaitForSignal()});
  for (const char* silentAt : {"the tag", "the handshake reply"}) {
    SCOPED_TRACE(silentAt);
    base::AutoReleaseScope scope;
    EXPECT_EQ(io::RaisedMessage<io::RZTimeOut>(
                  [&] { OpenConnection(Factory()->CreateChannel(), 0, 0.1); }),
              "Pipe operation timed out");
  }
  EXPECT_EQ(Agent().ConnectionCount(), 2);
}

TEST(ConnectionCreateTest, RejectsNullParts) {
  base::AutoReleaseScope pool;
  EXPECT_THROW(Connection::Create(nullptr, nullptr, nullptr, nullptr, 0), base::RZNullPtr);
}

}  // namespace
}  // namespace ncomm
}  // namespace rzfoundation
