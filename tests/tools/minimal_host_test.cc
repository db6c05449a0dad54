// The smallest host of examples/ run as a user runs it, against the
// reference agent that the library starts for it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/process_runner.h"
#include "support/reference_agent.h"

namespace {

using test_agent::ChildProcess;

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

class MinimalHostTest : public test_agent::ReferenceAgentTest {
 protected:
  void TearDown() override { EXPECT_TRUE(installed_.AwaitAgentEnd()) << "the agent still runs"; }
};

TEST_F(MinimalHostTest, PrintsTheResponseOrNamesTheFailedCall) {
  const struct {
    std::vector<std::string> arguments;
    int exitCode;
    const char* out;
    const char* err;
  } cases[] = {
      {{}, 0, "HELLO, AGENT\n", nullptr},
      {{"reverse", "stressed"}, 0, "desserts\n", nullptr},
      {{"fail", "on purpose"}, 1, "", "minimal_host: Invoke(\"echo\", \"fail\") failed\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.exitCode == 0 ? c.out : c.err);
    const ChildProcess::Result result =
        test_agent::RunProcess(test_agent::BesideTestProgram(RZ_MINIMAL_HOST_NAME), c.arguments);
    EXPECT_EQ(result.exitCode, c.exitCode) << result.err;
    EXPECT_EQ(result.out, c.out);
    if (c.exitCode == 0) {
      // Under Wine the agent the library starts inherits the host's standard
      // error and writes its own lines there; the host writes none.
      EXPECT_EQ(result.err.find(" : ERROR "), std::string::npos) << result.err;
      EXPECT_EQ(result.err.find("minimal_host:"), std::string::npos) << result.err;
    } else {
      // After the library's ERROR line, which names the agent's error.
      EXPECT_NE(result.err.find("ERROR"), std::string::npos) << result.err;
      EXPECT_NE(result.err.find("on purpose"), std::string::npos) << result.err;
      EXPECT_TRUE(EndsWith(result.err, c.err)) << result.err;
    }
  }
}

}  // namespace
