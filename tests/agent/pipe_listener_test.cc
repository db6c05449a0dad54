// The agent's end of one pipe name (io::PipeListener): clients that connect
// while those before them wait to be accepted, what Accept hands over, and
// one server a name.
#include "foundation/io/pipe_listener.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <set>
#include <vector>

#include "agent_fixture.h"
#include "foundation/io/pipe_channel.h"
#include "foundation/system/sys_error.h"
#include "support/wait.h"

namespace kwex {
namespace hestal {
namespace agent {
namespace {

using io::PipeListener;

// As many as listen at once on Windows: on Linux any number may wait.
constexpr std::int32_t kInstances = PipeListener::kInstances;

class PipeListenerTest : public ::testing::Test {
 protected:
  static constexpr std::uint32_t kPatienceMs = static_cast<std::uint32_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(test_agent::kPatience).count());

  PipeListenerTest()
      : name_(CreateUniquePipeName("listener")),
        listener_(PipeListener::Create(name_.Get())),
        wake_(RetainRef(io::ListenerWake::Create())) {}

  // Waits for a client that has connected to listener (the fixture's by
  // default) and not been accepted yet.
  ::testing::AssertionResult AwaitClient(PipeListener* listener = nullptr) {
    if (Signalled(listener, kPatienceMs) == 0) return ::testing::AssertionSuccess();
    return test_agent::GaveUpWaiting("a client to connect", test_agent::kPatience);
  }
  // Whether a client waits to be accepted, without waiting.
  bool ClientWaits() { return Signalled(nullptr, 0) == 0; }

  // That client carries tag to channel, the server end that listener
  // accepted for it.
  static void ExpectCarried(io::PipeChannel* client, io::IRZChannel* channel, std::uint8_t tag) {
    ASSERT_NE(channel, nullptr);
    client->Write(&tag, 1);
    std::uint8_t received = 0;
    EXPECT_EQ(channel->Read(&received, 1), 1);
    EXPECT_EQ(received, tag);
  }

  // A client of the endpoint's name, autoreleased.
  io::PipeChannel* Connect() {
    return io::PipeChannel::Open(name_.Get(),
                                 io::PipeChannel::kReadMode | io::PipeChannel::kWriteMode);
  }

  rzfoundation::base::AutoReleaseScope pool_;
  test_agent::PipeFolder folder_;
  const RZRef<data::IRZString> name_;
  RZRef<PipeListener> listener_;
  const RZRef<io::ListenerWake> wake_;

 private:
  std::int32_t Signalled(PipeListener* listener, std::uint32_t milliseconds) {
    PipeListener* const listeners[] = {listener != nullptr ? listener : listener_.Get()};
    return PipeListener::Await(listeners, 1, wake_.Get(), milliseconds);
  }
};

// As many clients as instances listen on Windows connect one after the
// other before the agent has accepted any: none of them finds the pipe busy,
// and each is handed over on a channel of its own.
TEST_F(PipeListenerTest, ClientsConnectWhileTheOnesBeforeThemWaitToBeAccepted) {
  std::vector<io::PipeChannel*> clients;
  for (std::int32_t i = 0; i < kInstances; ++i) {
    clients.push_back(Connect());
    const auto tag = static_cast<std::uint8_t>('a' + i);
    clients.back()->Write(&tag, 1);
  }
  std::set<std::uint8_t> tags;
  for (std::int32_t i = 0; i < kInstances; ++i) {
    ASSERT_TRUE(AwaitClient());
    io::IRZChannel* channel = listener_->Accept();
    ASSERT_NE(channel, nullptr);
    std::uint8_t tag = 0;
    EXPECT_EQ(channel->Read(&tag, 1), 1);
    tags.insert(tag);
  }
  EXPECT_EQ(tags.size(), static_cast<std::size_t>(kInstances));
  // Every one of them taken, nothing is left to accept, and the instances
  // that took their places listen.
  EXPECT_FALSE(ClientWaits());
  EXPECT_EQ(listener_->Accept(), nullptr);
  io::PipeChannel* next = Connect();
  ASSERT_TRUE(AwaitClient());
  ExpectCarried(next, listener_->Accept(), 'z');
}

// A second agent's probe opens the pipe and closes it at once: the agent
// still gets its channel, which reads the end of the stream.
TEST_F(PipeListenerTest, AClientThatLeftAtOnceIsHandedOverAtItsEnd) {
  Connect()->Close();
  ASSERT_TRUE(AwaitClient());
  io::IRZChannel* channel = listener_->Accept();
  ASSERT_NE(channel, nullptr);
  std::uint8_t byte = 0;
  EXPECT_EQ(channel->Read(&byte, 1), 0);
  EXPECT_FALSE(ClientWaits());
}

// A second listener of the name is refused, as a second agent must not share
// the clients of the first; once the first is gone the name is free again.
TEST_F(PipeListenerTest, ANameHasOneServer) {
  EXPECT_THROW(RZRef<PipeListener>(PipeListener::Create(name_.Get())),
               rzfoundation::system::RZAccessDenied);
  const RZRef<data::IRZString> other(CreateUniquePipeName("other"));
  listener_.Reset(PipeListener::Create(other.Get()));
  const RZRef<PipeListener> second(PipeListener::Create(name_.Get()));
  io::PipeChannel* client = Connect();
  ASSERT_TRUE(AwaitClient(second.Get()));
  ExpectCarried(client, second->Accept(), 'y');
}

// The wake ends a wait at once and stays set until it is reset; a wait
// without a client and without the wake ends when its time passes.
TEST_F(PipeListenerTest, TheWakeEndsAWait) {
  PipeListener* const listeners[] = {listener_.Get()};
  EXPECT_EQ(PipeListener::Await(listeners, 1, wake_.Get(), 0), PipeListener::kTimedOut);
  wake_->Set();
  EXPECT_EQ(PipeListener::Await(listeners, 1, wake_.Get(), kPatienceMs), 1);
  EXPECT_EQ(PipeListener::Await(listeners, 1, wake_.Get(), 0), 1);
  wake_->Reset();
  EXPECT_EQ(PipeListener::Await(listeners, 1, wake_.Get(), 0), PipeListener::kTimedOut);
}

}  // namespace
}  // namespace agent
}  // namespace hestal
}  // namespace kwex
