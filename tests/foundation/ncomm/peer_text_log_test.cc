// What the agent writes reaches the log through each message that quotes it,
// escaped and bounded, on a real pipe.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <tuple>

#include "agent_fixture.h"
#include "foundation/base/exception.h"
#include "foundation/data/map_factory.h"
#include "foundation/ncomm/connection_opener.h"
#include "foundation/ncomm/nc_exception.h"
#include "foundation/ncomm/service.h"
#include "foundation/util/log.h"
#include "support/log_capture.h"
#include "support/peer_texts.h"

namespace rzfoundation {
namespace ncomm {
namespace {

using test_agent::PeerString;
using test_agent::PeerText;
using test_agent::Response;

// A way the agent's text reaches a message: the agent's script around the
// text, and whether the exception keeps the text as it came.
struct MessagePath {
  const char* name;
  std::function<Script(data::IRZString*)> script;
  bool remoteError;
  // Fails in opening the connection, before any request.
  bool opening;
};

void PrintTo(const MessagePath& path, std::ostream* out) { *out << path.name; }

IRZType* TextMap(data::IRZString* text) {
  return data::MapWithKeysAndValues(RZ_LITERAL("key"), text, nullptr);
}

const MessagePath kPaths[] = {
    {"UnknownResponseFormat",
     [](data::IRZString* text) { return Script().Greet().Answer({Response(3, TextMap(text))}); },
     false, false},
    {"BadResponse",
     [](data::IRZString* text) { return Script().Greet().Answer({Response(0, text)}); }, false,
     false},
    {"BadHandshake", [](data::IRZString* text) { return Script().Greet(text); }, false, true},
    {"RemoteError",
     [](data::IRZString* text) {
       return Script().Greet().Answer(
           {Response(1, data::MapWithKeysAndValues(RZ_LITERAL("errReason"), text,
                                                   RZ_LITERAL("errWhy"), text, nullptr))});
     },
     true, false},
};

class PeerTextLogTest : public AgentTest,
                        public ::testing::WithParamInterface<std::tuple<MessagePath, PeerText>> {};

TEST_P(PeerTextLogTest, LogsOneBoundedLine) {
  const MessagePath& path = std::get<0>(GetParam());
  const PeerText& text = std::get<1>(GetParam());
  data::IRZString* peer = PeerString(text);
  StartAgent(path.script(peer));
  try {
    if (path.opening) {
      OpenConnection(Factory()->CreateChannel(), 0);
    } else {
      NCService::Create(Factory(), 1, 0)->Execute(Request("call", "key", "value"));
    }
    ADD_FAILURE() << "nothing raised";
  } catch (const base::RZException& exception) {
    if (path.remoteError) {
      // Whoever reads the exception gets the agent's own text.
      const auto& remote = dynamic_cast<const NCException&>(exception);
      EXPECT_TRUE(remote.Message()->Equals(peer));
      EXPECT_TRUE(remote.GetReason()->Equals(peer));
    } else {
      test_agent::ExpectSafeLine(exception.Message()->GetUTF8(), text);
    }
    const std::string log = test_agent::CaptureLog([&] { exception.Log(util::kLogError); });
    EXPECT_EQ(test_agent::CountErrorLines(log), 1) << log.substr(0, 300);
    EXPECT_EQ(test_agent::CountOf(log, "forged"),
              text.logged.find("forged") != std::string::npos ? 1 : 0);
    test_agent::ExpectSafeLine(test_agent::LineWith(log, " : ERROR "), text);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Agents, PeerTextLogTest,
    ::testing::Combine(::testing::ValuesIn(kPaths), ::testing::ValuesIn(test_agent::PeerTexts())),
    [](const ::testing::TestParamInfo<std::tuple<MessagePath, PeerText>>& info) {
      return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
    });

}  // namespace
}  // namespace ncomm
}  // namespace rzfoundation
