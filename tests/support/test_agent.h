// TestAgent: an agent inside the test process, on a real named pipe. Each
// connection runs a script (agent_script.h) that may follow the protocol or
// break it on purpose, and the agent records what each connection received,
// so that a test can compare it byte for byte.
//
//   TestAgent agent(name, Script().Greet().Answer({Result(results)}));
//   ... the code under test connects to name and closes ...
//   ASSERT_TRUE(agent.AwaitEnd(0));
//   EXPECT_EQ(agent.Record(0).rest, ClosingValue());
//
// A free pipe instance is always listening and each connection has a thread
// of its own, so connections run side by side.
#ifndef TESTS_SUPPORT_TEST_AGENT_H_
#define TESTS_SUPPORT_TEST_AGENT_H_

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "foundation/base/ref.h"
#include "foundation/base/type.h"
#include "support/agent_messages.h"
#include "support/agent_script.h"

namespace test_agent {

struct Received {
  // Exactly the bytes of the step that read them.
  std::string bytes;
  // The value read; null for a step that read bytes.
  RZRef<IRZType> value;
};

struct ConnectionRecord {
  // One entry for each step that read, and for each request Serve answered.
  std::vector<Received> received;
  // What the client sent after the script (after Serve: from the closing
  // value on) until it closed its end.
  std::string rest;
  // Why the connection ended early, or empty.
  std::string failure;
  // The script has run and the agent's end is closed.
  bool ended = false;
};

class TestAgent {
 public:
  // Serves pipeName ("\\.\pipe\NAME") from now on. Connection n (counted
  // from 0) runs scripts[n]; the connections after the last script run the
  // last one again.
  TestAgent(const std::string& pipeName, std::vector<Script> scripts);
  TestAgent(const std::string& pipeName, const Script& script);
  ~TestAgent();

  TestAgent(const TestAgent&) = delete;
  TestAgent& operator=(const TestAgent&) = delete;

  // Stops listening and cuts every connection short; returns once the
  // agent's threads have ended. Later calls do nothing.
  void Stop();
  // Lets every WaitForSignal step go on, now and from then on.
  void Signal();

  // Connections accepted so far.
  int ConnectionCount() const;
  // A copy of what connection index has received so far; empty for a
  // connection not yet accepted.
  ConnectionRecord Record(int index) const;
  // Each waits until connection index has ended, or has received count
  // entries. False when that has not happened within the patience, so
  // that a test that fails still ends.
  bool AwaitEnd(int index) const;
  bool AwaitReceived(int index, std::size_t count) const;

  struct State;

 private:
  std::shared_ptr<State> state_;
};

// "\\.\pipe\rz-test-agent-<process>-<tag>-<serial>": tests run in parallel
// processes too.
std::string UniquePipeName(const std::string& tag);

}  // namespace test_agent

#endif  // TESTS_SUPPORT_TEST_AGENT_H_
