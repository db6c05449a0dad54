/*
 * Checks that ReadFully fills a buffer from a channel that may return fewer bytes than asked for,
 * and how it ends on exhausted input or bad arguments. The tests read from a MemoryChannel over a
 * few known bytes, then look at the buffer or at the channel's own records to see what was taken.
 */
#include "foundation/io/read_fully.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "foundation/base/autorelease_pool.h"
#include "foundation/base/exception.h"
#include "foundation/base/ref.h"
#include "foundation/data/string.h"
#include "memory_channel.h"

namespace rzfoundation {
namespace io {
namespace {

class ReadFullyTest : public ::testing::Test {
 private:
  base::AutoReleaseScope pool_;
};

TEST_F(ReadFullyTest, GathersShortReads) {
  const Bytes input = {1, 2, 3, 4, 5, 6, 7};
  // Six bytes take six reads at one byte each, two reads at three, and one read without a limit.
  // The seventh byte must stay in the channel each time.
  for (std::int64_t perRead : {std::int64_t{1}, std::int64_t{3}, MemoryChannel::kUnlimited}) {
    SCOPED_TRACE(perRead);
    RZRef<MemoryChannel> channel(MemoryChannel::Create(input, perRead));
    Bytes buffer(6);
    ReadFully(channel.Get(), buffer.data(), 6);
    EXPECT_EQ(buffer, Bytes(input.begin(), input.begin() + 6));
    EXPECT_EQ(channel->Unread(), 1);
  }
}

TEST_F(ReadFullyTest, LengthZeroReadsNothingEvenWithoutABuffer) {
  RZRef<MemoryChannel> channel(MemoryChannel::Create({1}));
  ReadFully(channel.Get(), nullptr, 0);
  // The record starts at 0, so this shows that no read asked for a positive length.
  EXPECT_EQ(channel->LargestRead(), 0);
  EXPECT_EQ(channel->Unread(), 1);
}

TEST_F(ReadFullyTest, EndOfStreamBeforeTheLastByte) {
  RZRef<MemoryChannel> channel(MemoryChannel::Create({1, 2}, 1));
  std::uint8_t buffer[3];
  try {
    // Three bytes are wanted and two arrive, one per read; the next read returns 0, which counts
    // as the end of the stream.
    ReadFully(channel.Get(), buffer, sizeof buffer);
    ADD_FAILURE() << "nothing raised";
  } catch (const RZEndOfFile& exception) {
    EXPECT_STREQ(exception.Message()->GetUTF8(), "<End Of File>");
  }
  // Bytes that came before the end are left in the buffer.
  EXPECT_EQ(buffer[1], 2);
}

TEST_F(ReadFullyTest, BadArgumentsReadNothing) {
  RZRef<MemoryChannel> channel(MemoryChannel::Create({1, 2}));
  std::uint8_t buffer[1];
  EXPECT_THROW(ReadFully(channel.Get(), buffer, -1), base::RZIllegalArgument);
  EXPECT_THROW(ReadFully(channel.Get(), nullptr, 1), base::RZNullPtr);
  // Both arguments are checked before the channel is touched.
  EXPECT_EQ(channel->LargestRead(), 0);
}

}  // namespace
}  // namespace io
}  // namespace rzfoundation
