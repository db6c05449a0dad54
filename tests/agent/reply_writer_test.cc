#include "agent/reply_writer.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "agent/call_dispatcher.h"
#include "foundation/base/autorelease_pool.h"
#include "foundation/base/exception.h"
#include "foundation/base/ref.h"
#include "foundation/data/list_factory.h"
#include "foundation/data/literal.h"
#include "foundation/data/map_factory.h"
#include "foundation/io/memory_channel.h"
#include "foundation/io/raised_message.h"
#include "foundation/io/unbacked_items.h"

namespace kwex {
namespace hestal {
namespace agent {
namespace {

namespace data = rzfoundation::data;
namespace io = rzfoundation::io;

// Answers with byte data far longer than the wire carries.
class TooLongAnswer final : public ICallHandler {
 public:
  data::IRZMap* Handle(const data::IRZMap*, IProgressReporter&) override {
    return data::MapWithKeysAndValues(RZ_LITERAL("blob"), data_.Get(), nullptr);
  }

 private:
  rzfoundation::RZRef<io::UnbackedData> data_{new io::UnbackedData(std::uint64_t{1} << 32)};
};

class OwnUserPeer final : public IClientPeer {
 public:
  bool IsOwnUser() override { return true; }
};

// The answer is refused before any byte of it is written, and the reply
// counts as failed, so that the agent ends the connection rather than
// answering on it again.
TEST(ReplyWriterTest, AnswerTooLongForTheWireIsRefusedWhole) {
  rzfoundation::base::AutoReleaseScope pool;
  rzfoundation::RZRef<io::MemoryChannel> channel(io::MemoryChannel::Create());
  io::Serializer* serializer = io::Serializer::Create(channel.Get(), channel.Get());
  CallDispatcher* calls = CallDispatcher::Create();
  rzfoundation::RZRef<TooLongAnswer> handler(new TooLongAnswer);
  calls->Register(RZ_LITERAL("call"), handler.Get());
  rzfoundation::IRZType* request[] = {RZ_LITERAL("call"),
                                      data::MapWithKeysAndValues(nullptr, nullptr)};
  ReplyWriter reply(serializer);
  OwnUserPeer peer;
  EXPECT_EQ(io::RaisedMessage<rzfoundation::base::RZIllegalArgument>(
                [&] { calls->Dispatch(data::ListWithItems(2, request), reply, peer); }),
            "byte data of 4294967296 bytes is longer than the 2147483644 bytes an item may hold");
  EXPECT_TRUE(reply.HasFailed());
  EXPECT_TRUE(channel->Writes().empty());
  EXPECT_EQ(channel->Flushes(), 0);
}

}  // namespace
}  // namespace agent
}  // namespace hestal
}  // namespace kwex
