// An agent that breaks the stream: a wrong tag, a value cut short, garbage,
// and counts or lengths far beyond what follows. Invoke fails with NULL and
// one ERROR line, the client allocates nothing near the claimed sizes, the
// connection whose stream is out of step is closed, and the next Invoke
// works.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>

#include "foundation/data/mutable_map.h"
#include "foundation/data/string_factory.h"
#include "hestalclient.h"
#include "support/host_buffer.h"
#include "support/invocation_agent.h"
#include "support/log_capture.h"
#include "support/stream_words.h"
#include "support/test_agent.h"

namespace {

using test_agent::Script;
using test_agent::TestAgent;
using test_agent::Word;

std::string Repeated(const std::string& part, int times) {
  std::string bytes;
  for (int i = 0; i < times; ++i) bytes += part;
  return bytes;
}

const std::string kResultOpening = test_agent::ResultOpening();

const char kEndOfFile[] = "rzfoundation::io::RZEndOfFile: <End Of File>";

// The peak resident size of the process in KiB, where the system tells it;
// -1 elsewhere.
long PeakResidentKiB() {
#ifdef _WIN32
  return -1;
#else
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  }
  return -1;
#endif
}

struct BrokenAnswer {
  const char* name;
  // The first connection; each later one serves invocations.
  Script script;
  const char* logged;
  // The stream stayed in step, so the client kept the connection for the
  // next call.
  bool kept;
};

Script AnswerWith(const std::string& bytes) {
  return Script().Greet().ReceiveValue().SendBytes(bytes);
}

Script AnswerThenClose(const std::string& bytes) { return AnswerWith(bytes).Close(); }

using MalformedAnswerTest = test_agent::InvocationTest;

TEST_F(MalformedAnswerTest, FailsTheCallClosesTheConnectionAndAllocatesLittle) {
  namespace data = rzfoundation::data;
  const BrokenAnswer cases[] = {
      {"wrong tag", Script().ReceiveBytes(8).SendBytes(test_agent::StreamTag("RZNX")),
       "Bad ncomm stream (missing 'RZNC' tag)", false},
      {"wrong protocol", Script().ReceiveBytes(8).SendBytes(test_agent::StreamTag("RZNC", 301)),
       "Connection handshake failed (protocol: 301)", false},
      {"handshake reply cut short",
       Script()
           .ReceiveBytes(8)
           .SendBytes(test_agent::StreamTag())
           .ReceiveValue()
           .SendBytes(Word(7) + Word(1) + Word(4))
           .Close(),
       kEndOfFile, false},
      {"no answer at all", Script().Greet().ReceiveValue().Close(), kEndOfFile, false},
      {"answer cut short", AnswerThenClose(kResultOpening + Word(4) + Word(100) + "partial"),
       kEndOfFile, false},
      {"unknown type id", AnswerWith(Word(10)),
       "rzfoundation::io::Serializer::InternalDeserialize: Unknown type id: 10", false},
      {"garbage", AnswerWith("\xDE\xAD\xBE\xEF garbage!"), "Unknown type id: -559038737", false},
      {"negative count", AnswerWith(Word(6) + Word(0xFFFFFFFF)),
       "rzfoundation::base::RZIllegalArgument: size < 0", false},
      {"length past the limit", AnswerWith(kResultOpening + Word(4) + Word(0x7FFFFFFD)),
       "rzfoundation::base::RZIllegalArgument: length < 0", false},
      {"nesting without end", AnswerWith(Repeated(Word(6) + Word(1), 200)),
       "lists and maps nested deeper than 128", false},
      {"huge list count", AnswerThenClose(Word(6) + Word(0x7FFFFFFF) + Word(0)), kEndOfFile, false},
      {"huge map count",
       AnswerThenClose(Word(6) + Word(2) + Word(1) + Word(0) + Word(7) + Word(0x7FFFFFFF)),
       kEndOfFile, false},
      {"huge string length", AnswerThenClose(kResultOpening + Word(4) + Word(0x7FFFFFFC) + "abc"),
       kEndOfFile, false},
      {"huge data length", AnswerThenClose(kResultOpening + Word(5) + Word(0x7FFFFFFC) + "abcd"),
       kEndOfFile, false},
      {"answer not a list",
       Script()
           .Greet()
           .ReceiveValue()
           .SendValue(data::StringWithUTF8("garbage"))
           .Serve(test_agent::AnswerInvocation),
       "rzfoundation::base::RZException: Bad response (", true},
      {"unknown answer format",
       Script()
           .Greet()
           .ReceiveValue()
           .SendValue(test_agent::Response(7, data::MutableMapWithCapacity(1)))
           .Serve(test_agent::AnswerInvocation),
       "rzfoundation::base::RZException: Unknown response format: <", true},
  };
  const long peakBefore = PeakResidentKiB();
  for (const BrokenAnswer& c : cases) {
    SCOPED_TRACE(c.name);
    TestAgent agent(mainPipe_, {c.script, Script().Greet().Serve(test_agent::AnswerInvocation)});
    char* response = reinterpret_cast<char*>(1);
    const std::string log =
        test_agent::CaptureLog([&] { response = Invoke("svc", "fn", "broken"); });
    EXPECT_EQ(response, nullptr);
    test_agent::ExpectLogged(log, c.logged);

    EXPECT_EQ(test_agent::TakeBuffer(Invoke("svc", "fn", "after")), "re:after");
    if (c.kept) {
      EXPECT_TRUE(agent.AwaitReceived(0, 4));
      EXPECT_EQ(agent.ConnectionCount(), 1);
    } else {
      // The client left the broken connection by itself.
      EXPECT_TRUE(agent.AwaitEnd(0));
      EXPECT_EQ(agent.ConnectionCount(), 2);
    }
    Terminate();
    for (int i = 0; i < agent.ConnectionCount(); ++i) EXPECT_TRUE(agent.AwaitEnd(i)) << i;
  }
  const long peakAfter = PeakResidentKiB();
  if (peakBefore >= 0 && peakAfter >= 0) {
    // Any of the claimed sizes, allocated and touched, would be 2 GiB and
    // more.
    EXPECT_LT(peakAfter - peakBefore, 64 * 1024) << "KiB";
  }
}

}  // namespace
