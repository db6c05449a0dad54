// A host that forks, against the reference agent the library starts (Linux
// only: Windows has no fork). The child starts with none of the parent's
// connections and no event thread: the answers each process gets are its
// own, the child's exit() unloads the library at once, and the parent's
// registration goes on delivering events after the child has gone.
#ifndef _WIN32

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <future>
#include <string>
#include <vector>

#include "hestalclient.h"
#include "support/event_sink.h"
#include "support/forked_child.h"
#include "support/host_event.h"
#include "support/log_capture.h"
#include "support/reference_agent.h"
#include "support/wait.h"

namespace {

constexpr char kServiceId[] = "fork";
// Per process and round: enough that the calls of the two processes
// overlap.
constexpr int kCalls = 300;

// How many of kCalls "echo" calls, each with a text that no other call of
// any process sends, did not answer with their own text.
int WrongAnswers(const std::string& prefix) {
  int wrong = 0;
  for (int i = 0; i < kCalls; ++i) {
    const std::string request = prefix + std::to_string(i);
    char* answer = Invoke("echo", "echo", request.c_str());
    if (answer == nullptr || request != answer) ++wrong;
    FreeBuffer(answer);
  }
  return wrong;
}

class ForkTest : public test_agent::ReferenceAgentTest {
 protected:
  ForkTest() : ReferenceAgentTest({1, test_agent::kShortHold}) {}
  // Also ends calls of the parent's that would wait for an answer that the
  // child took.
  ~ForkTest() override {
    Terminate();
    Terminate2();
  }

  // Outlives the event thread, which Terminate2 ends.
  test_agent::EventSink sink_;
};

TEST_F(ForkTest, EachProcessGetsItsOwnAnswersAndTheParentsEventsGoOn) {
  int childWrong = -1;
  const std::string log = test_agent::CaptureLog([&] {
    EXPECT_EQ(WrongAnswers("parent before the fork, call "), 0);
    StatusData registration = {};
    RegisterForEvents(kServiceId, sink_.Handler(), &registration);
    ASSERT_EQ(registration.error, 0);
    test_agent::HostEvent before;
    ASSERT_TRUE(test_agent::DispatchOncePolled(kServiceId, &before.event));
    ASSERT_EQ(sink_.Await(1).size(), 1u);

    int tally[2];
    ASSERT_EQ(pipe2(tally, O_CLOEXEC), 0);
    // The child's calls, their tally on the pipe, then the end of a host that
    // returns from main, which unloads the library.
    const pid_t child = test_agent::ForkChild([&] {
      const int wrong = WrongAnswers("child " + std::to_string(getpid()) + " call ");
      return write(tally[1], &wrong, sizeof wrong) == sizeof wrong ? 0 : 2;
    });
    ASSERT_GE(child, 0);
    close(tally[1]);
    // On a thread of its own, so that a call waiting for an answer that the
    // child took cannot hold the test up beyond the patience.
    std::future<int> parentWrong =
        std::async(std::launch::async, [] { return WrongAnswers("parent after the fork, call "); });
    EXPECT_TRUE(test_agent::AwaitChildEnd(child).ExitedWith(0));
    if (read(tally[0], &childWrong, sizeof childWrong) != sizeof childWrong) childWrong = -1;
    close(tally[0]);
    const bool parentDone =
        parentWrong.wait_for(test_agent::kPatience) == std::future_status::ready;
    // Cuts the call that waits, so that its thread ends.
    if (!parentDone) Terminate();
    EXPECT_TRUE(parentDone) << "a call of the parent's waited for an answer that never came";
    EXPECT_EQ(parentWrong.get(), 0) << "answers of the parent's that were not its own";

    // The parent's poll, after the child has gone.
    test_agent::HostEvent after;
    std::string type = "after";
    after.event.type = &type[0];
    ASSERT_TRUE(test_agent::DispatchOncePolled(kServiceId, &after.event));
    const std::vector<EventData> delivered = sink_.Await(2);
    ASSERT_EQ(delivered.size(), 2u);
    EXPECT_STREQ(delivered[1].type, "after");
  });
  EXPECT_EQ(childWrong, 0) << "answers of the child's that were not its own";
  // Neither process broke a connection of the other's.
  EXPECT_EQ(test_agent::CountErrorLines(log), 0) << log;

  Terminate();
  Terminate2();
  EXPECT_TRUE(installed_.AwaitAgentEnd());
}

}  // namespace

#endif  // _WIN32
