// The agent's end of one pipe name: the instances that listen for the next
// clients while those before them wait to be accepted, and what Accept hands
// over.
#include "agent/pipe_endpoint.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <set>
#include <vector>

#include "agent_fixture.h"
#include "foundation/system/win32_calls.h"
#include "foundation/thread/to_milliseconds.h"
#include "support/wait.h"

namespace kwex {
namespace hestal {
namespace agent {
namespace {

namespace win32 = rzfoundation::win32;

constexpr std::int32_t kInstances = PipeEndpoint::kInstances;

class PipeEndpointTest : public ::testing::Test {
 protected:
  PipeEndpointTest()
      : name_(CreateUniquePipeName("endpoint")), endpoint_(PipeEndpoint::Create(name_.Get())) {}

  // Waits for a client that has connected and not been accepted yet.
  ::testing::AssertionResult AwaitClient() {
    const std::uint32_t milliseconds = static_cast<std::uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(test_agent::kPatience).count());
    if (Signalled(milliseconds) < kInstances) return ::testing::AssertionSuccess();
    return test_agent::GaveUpWaiting("a client to connect", test_agent::kPatience);
  }
  // Whether a client waits to be accepted, without waiting.
  bool ClientWaits() { return Signalled(0) < kInstances; }

  // A client of the endpoint's name, autoreleased.
  io::PipeChannel* Connect() {
    return io::PipeChannel::Open(name_.Get(),
                                 io::PipeChannel::kReadMode | io::PipeChannel::kWriteMode);
  }

  rzfoundation::base::AutoReleaseScope pool_;
  test_agent::PipeFolder folder_;
  const RZRef<data::IRZString> name_;
  const RZRef<PipeEndpoint> endpoint_;

 private:
  std::uint32_t Signalled(std::uint32_t milliseconds) {
    return win32::WaitForMultipleObjects(static_cast<std::uint32_t>(kInstances),
                                         endpoint_->GetEvents(), milliseconds);
  }
};

// As many clients as instances listen connect one after the other before
// the agent has accepted any: none of them finds the pipe busy, and each is
// handed over on a channel of its own.
TEST_F(PipeEndpointTest, ClientsConnectWhileTheOnesBeforeThemWaitToBeAccepted) {
  std::vector<io::PipeChannel*> clients;
  for (std::int32_t i = 0; i < kInstances; ++i) {
    clients.push_back(Connect());
    const auto tag = static_cast<std::uint8_t>('a' + i);
    clients.back()->Write(&tag, 1);
  }
  std::set<std::uint8_t> tags;
  for (std::int32_t i = 0; i < kInstances; ++i) {
    ASSERT_TRUE(AwaitClient());
    io::IRZChannel* channel = endpoint_->Accept();
    ASSERT_NE(channel, nullptr);
    std::uint8_t tag = 0;
    EXPECT_EQ(channel->Read(&tag, 1), 1);
    tags.insert(tag);
  }
  EXPECT_EQ(tags.size(), static_cast<std::size_t>(kInstances));
  // Every one of them taken, nothing is left to accept, and the instances
  // that took their places listen.
  EXPECT_FALSE(ClientWaits());
  EXPECT_EQ(endpoint_->Accept(), nullptr);
  io::PipeChannel* next = Connect();
  ASSERT_TRUE(AwaitClient());
  io::IRZChannel* channel = endpoint_->Accept();
  ASSERT_NE(channel, nullptr);
  next->Write("z", 1);
  std::uint8_t tag = 0;
  EXPECT_EQ(channel->Read(&tag, 1), 1);
  EXPECT_EQ(tag, 'z');
}

// A second agent's probe opens the pipe and closes it at once: the agent
// still gets its channel, which reads the end of the stream.
TEST_F(PipeEndpointTest, AClientThatLeftAtOnceIsHandedOverAtItsEnd) {
  Connect()->Close();
  ASSERT_TRUE(AwaitClient());
  io::IRZChannel* channel = endpoint_->Accept();
  ASSERT_NE(channel, nullptr);
  std::uint8_t byte = 0;
  EXPECT_EQ(channel->Read(&byte, 1), 0);
  EXPECT_FALSE(ClientWaits());
}

}  // namespace
}  // namespace agent
}  // namespace hestal
}  // namespace kwex
