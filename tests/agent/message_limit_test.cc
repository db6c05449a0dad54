#include "agent/message_limit.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/base/autorelease_pool.h"
#include "foundation/base/ref.h"
#include "foundation/data/string.h"
#include "foundation/io/buffered_reader.h"
#include "foundation/io/memory_channel.h"
#include "foundation/io/serializer.h"
#include "foundation/ncomm/nc_exception.h"
#include "foundation/ncomm/stream_constants.h"
#include "support/stream_words.h"

namespace kwex {
namespace hestal {
namespace agent {
namespace {

namespace io = rzfoundation::io;
using test_agent::Word;

std::string Int(std::uint32_t value) { return Word(1) + Word(value); }
std::string Key(char name) {
  return Word(4) + Word(1) + std::string(1, name) + std::string(3, '\0');
}

// [1, 2, 3]: 32 bytes, 3 items.
const std::string kList = Word(6) + Word(3) + Int(1) + Int(2) + Int(3);
// {"a": 1, "b": 2}: 56 bytes, 4 items.
const std::string kMap = Word(7) + Word(2) + Key('a') + Int(1) + Key('b') + Int(2);
// [[1], [2]]: 40 bytes, 4 items, the second inner list's charge the fourth.
const std::string kNested =
    Word(6) + Word(2) + Word(6) + Word(1) + Int(1) + Word(6) + Word(1) + Int(2);
// A list that announces 2^31 - 1 items and holds none of them.
const std::string kAnnounced = Word(6) + Word(0x7FFFFFFF);

struct LimitCase {
  const char* name;
  std::string message;
  MessageLimits limits;
  // Refused, or else read whole.
  bool refused;
  // Of the message, the most bytes the limit lets through when refused.
  std::int64_t mostRead;
};

class MessageLimitTest : public ::testing::TestWithParam<LimitCase> {};

// Each message is read through a buffered reader as the agent reads it,
// from a channel that gives a word a read, so that what the reader has
// taken of the channel is what the serializer has needed.
TEST_P(MessageLimitTest, ReadsWithinTheLimitsAndRefusesBeyondThem) {
  rzfoundation::base::AutoReleaseScope pool;
  const LimitCase& test = GetParam();
  const io::Bytes bytes(test.message.begin(), test.message.end());
  rzfoundation::RZRef<io::MemoryChannel> channel(io::MemoryChannel::Create(bytes, 4));
  MessageLimit* limit = MessageLimit::Create(channel.Get(), test.limits.bytes, test.limits.items);
  io::Serializer* serializer = io::Serializer::Create(
      io::BufferedReader::WithChannel(limit, rzfoundation::ncomm::kStreamBufferSize),
      channel.Get());
  if (test.limits.items != 0) serializer->SetItemBudget(limit);
  limit->Begin();
  if (!test.refused) {
    EXPECT_NE(serializer->Deserialize(), nullptr);
    EXPECT_EQ(channel->Unread(), 0);
    EXPECT_FALSE(limit->HasRefused());
    return;
  }
  try {
    serializer->Deserialize();
    ADD_FAILURE() << "the message was read";
  } catch (const rzfoundation::ncomm::NCException& error) {
    EXPECT_STREQ(error.GetReason()->GetUTF8(), "kMessageTooLarge");
    const std::string unit = test.limits.bytes != 0 ? " bytes" : " items";
    const std::int64_t most = test.limits.bytes != 0 ? test.limits.bytes : test.limits.items;
    EXPECT_EQ(
        std::string(error.Message()->GetUTF8()),
        "The message is larger than the agent reads: more than " + std::to_string(most) + unit);
  }
  EXPECT_TRUE(limit->HasRefused());
  EXPECT_LE(static_cast<std::int64_t>(bytes.size()) - channel->Unread(), test.mostRead);
}

INSTANTIATE_TEST_SUITE_P(
    Messages, MessageLimitTest,
    ::testing::Values(LimitCase{"ListAtBothLimits", kList, {32, 3}, false, 0},
                      LimitCase{"ListWithoutLimits", kList, {0, 0}, false, 0},
                      LimitCase{"ListOneByteOver", kList, {31, 0}, true, 31},
                      LimitCase{"ListOneItemOver", kList, {0, 2}, true, 8},
                      LimitCase{"MapCountsKeysAndValues", kMap, {0, 4}, false, 0},
                      LimitCase{"MapOneItemOver", kMap, {0, 3}, true, 8},
                      LimitCase{"NestedAtTheItemLimit", kNested, {0, 4}, false, 0},
                      LimitCase{"NestedOverAtItsSecondList", kNested, {0, 3}, true, 32},
                      // Refused on its count, before the reader waits for any item.
                      LimitCase{"AnnouncedListAtOnce", kAnnounced, {0, 1 << 20}, true, 8},
                      LimitCase{"AnnouncedListWithoutLimits", Word(6) + Word(0), {0, 0}, false, 0}),
    [](const ::testing::TestParamInfo<LimitCase>& info) { return info.param.name; });

// Begin gives each message the whole limit again; the limit lets the reader
// fetch no byte beyond it, so the next message is not charged to this one.
TEST(MessageLimitBeginTest, EachMessageHasTheWholeLimit) {
  rzfoundation::base::AutoReleaseScope pool;
  const std::string stream = kList + kList + kList;
  rzfoundation::RZRef<io::MemoryChannel> channel(
      io::MemoryChannel::Create(io::Bytes(stream.begin(), stream.end())));
  MessageLimit* limit = MessageLimit::Create(channel.Get(), 32, 3);
  io::Serializer* serializer = io::Serializer::Create(
      io::BufferedReader::WithChannel(limit, rzfoundation::ncomm::kStreamBufferSize),
      channel.Get());
  serializer->SetItemBudget(limit);
  for (int message = 0; message < 3; ++message) {
    limit->Begin();
    EXPECT_NE(serializer->Deserialize(), nullptr) << message;
  }
  EXPECT_EQ(channel->Unread(), 0);
  EXPECT_FALSE(limit->HasRefused());
}

}  // namespace
}  // namespace agent
}  // namespace hestal
}  // namespace kwex
