/*
 * Drives a CallDispatcher without a pipe or a running agent: a request list goes in, a ReplyWriter
 * serializes the answer into a memory channel, and the bytes are read back as a list to check. A
 * fake peer says whether the caller is the agent's own user and counts the questions, while a fake
 * handler counts its runs and notes how much output there was when it was told the answer is out.
 * Handler and writer share one channel, so the noted size can be compared with the final one.
 */
#include "agent/call_dispatcher.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "agent/reply_writer.h"
#include "foundation/base/autorelease_pool.h"
#include "foundation/base/ref.h"
#include "foundation/data/list.h"
#include "foundation/data/list_factory.h"
#include "foundation/data/literal.h"
#include "foundation/data/map.h"
#include "foundation/data/map_factory.h"
#include "foundation/data/number.h"
#include "foundation/data/string.h"
#include "foundation/io/memory_channel.h"
#include "foundation/io/serializer.h"

namespace kwex {
namespace hestal {
namespace agent {
namespace {

namespace data = rzfoundation::data;
namespace io = rzfoundation::io;
using rzfoundation::IRZType;
using rzfoundation::RZRef;

class Peer final : public IClientPeer {
 public:
  explicit Peer(bool own) : own_(own) {}
  bool IsOwnUser() override {
    ++asked_;
    return own_;
  }
  int Asked() const { return asked_; }

 private:
  const bool own_;
  int asked_ = 0;
};

// A call for the agent's own user only, which notes how far the answer had
// got when it is told the answer is out.
class OwnUserCall final : public ICallHandler {
 public:
  explicit OwnUserCall(const io::MemoryChannel* output) : output_(output) {}

  bool IsOwnUserOnly() const override { return true; }
  // The count shows whether a refusal came before the handler ran; an empty map is enough of a
  // result for a success.
  data::IRZMap* Handle(const data::IRZMap*, IProgressReporter&) override {
    ++handled_;
    return data::MapWithKeysAndValues(nullptr, nullptr);
  }
  void Answered() override { bytesWhenAnswered_ = output_->Output().size(); }
  std::string Describe(const std::string& indent) const override { return indent + "details\n"; }

  int handled_ = 0;
  std::size_t bytesWhenAnswered_ = 0;

 private:
  // Holds no reference: the fixture's output_ keeps the channel alive.
  const io::MemoryChannel* const output_;
};

class CallDispatcherTest : public ::testing::Test {
 protected:
  // The handler takes output_'s pointer here, so output_ has to stay declared before handler_.
  CallDispatcherTest()
      : output_(io::MemoryChannel::Create()),
        handler_(new OwnUserCall(output_.Get())),
        calls_(rzfoundation::RetainRef(CallDispatcher::Create())) {
    calls_->Register(RZ_LITERAL("yav.own"), handler_.Get());
  }

  // The answer to "yav.own" from peer: [format, map].
  data::IRZList* Answer(IClientPeer& peer) {
    io::Serializer* writer = io::Serializer::Create(output_.Get(), output_.Get());
    ReplyWriter reply(writer);
    IRZType* request[] = {RZ_LITERAL("yav.own"), data::MapWithKeysAndValues(nullptr, nullptr)};
    calls_->Dispatch(data::ListWithItems(2, request), reply, peer);
    // Reads the bytes through a channel of its own, leaving output_ as the writer left it for the
    // size checks that follow.
    RZRef<io::MemoryChannel> input(io::MemoryChannel::Create(output_->Output()));
    // Null when the answer is not a list, which is why the tests assert on it before looking
    // inside.
    return dynamic_cast<data::IRZList*>(
        io::Serializer::Create(input.Get(), input.Get())->Deserialize());
  }

  // Declared first, so that it is there when the constructor creates the other members and goes
  // only after them.
  rzfoundation::base::AutoReleaseScope pool_;
  const RZRef<io::MemoryChannel> output_;
  const RZRef<OwnUserCall> handler_;
  const RZRef<CallDispatcher> calls_;
};

TEST_F(CallDispatcherTest, RefusesACallOfTheOwnUserToAStranger) {
  Peer stranger(false);
  data::IRZList* answer = Answer(stranger);
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(static_cast<data::IRZNumber*>(answer->ItemAt(0))->IntValue(), 1);
  auto* error = static_cast<data::IRZMap*>(answer->ItemAt(1));
  EXPECT_STREQ(static_cast<data::IRZString*>(error->Get(RZ_LITERAL("errReason")))->GetUTF8(),
               "kAccessDenied");
  EXPECT_STREQ(static_cast<data::IRZString*>(error->Get(RZ_LITERAL("errWhy")))->GetUTF8(),
               "\"yav.own\" is served only to the agent's own user");
  EXPECT_EQ(handler_->handled_, 0);
  EXPECT_EQ(handler_->bytesWhenAnswered_, 0u);
}

// The handler hears that its answer is out only once all of it is written.
TEST_F(CallDispatcherTest, ServesTheOwnUserAndTellsTheHandlerAfterTheAnswer) {
  Peer own(true);
  data::IRZList* answer = Answer(own);
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(static_cast<data::IRZNumber*>(answer->ItemAt(0))->IntValue(), 0);
  EXPECT_EQ(handler_->handled_, 1);
  EXPECT_EQ(own.Asked(), 1);
  // The size starts at 0, so more than 0 shows that Answered ran; the equality below shows that no
  // byte followed it.
  EXPECT_GT(handler_->bytesWhenAnswered_, 0u);
  EXPECT_EQ(handler_->bytesWhenAnswered_, output_->Output().size());
}

// A call anyone may make never asks who the peer is.
TEST_F(CallDispatcherTest, AsksNothingOfThePeerForOtherCalls) {
  Peer stranger(false);
  io::Serializer* writer = io::Serializer::Create(output_.Get(), output_.Get());
  ReplyWriter reply(writer);
  IRZType* request[] = {RZ_LITERAL("no.such"), data::MapWithKeysAndValues(nullptr, nullptr)};
  calls_->Dispatch(data::ListWithItems(2, request), reply, stranger);
  EXPECT_EQ(stranger.Asked(), 0);
}

TEST_F(CallDispatcherTest, DescribesEveryCallInOrderWithWhatItsHandlerAdds) {
  // Registered after "yav.own" yet listed before it, so the order is by name. The handler's own
  // lines get four more spaces than the call's: an indent of 2 gives 6 before "details".
  calls_->Register(RZ_LITERAL("a.first"), handler_.Get());
  EXPECT_EQ(calls_->Describe("  "),
            "  a.first  (the agent's own user only)\n      details\n"
            "  yav.own  (the agent's own user only)\n      details\n");
}

}  // namespace
}  // namespace agent
}  // namespace hestal
}  // namespace kwex
