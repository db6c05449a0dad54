#include "foundation/io/buffered_reader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <numeric>
#include <vector>

#include "foundation/base/autorelease_pool.h"
#include "foundation/base/exception.h"
#include "foundation/base/ref.h"
#include "memory_channel.h"
#include "raised_message.h"

namespace rzfoundation {
namespace io {
namespace {

using Lengths = std::vector<std::int64_t>;

Bytes Counting(std::size_t count) {
  Bytes bytes(count);
  // The values wrap after 255, so the pattern repeats every 256 bytes.
  std::iota(bytes.begin(), bytes.end(), std::uint8_t{0});
  return bytes;
}

Bytes Slice(const Bytes& bytes, std::size_t from, std::size_t count) {
  return Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(from),
               bytes.begin() + static_cast<std::ptrdiff_t>(from + count));
}

class BufferedReaderTest : public ::testing::Test {
 protected:
  static constexpr std::int64_t kPerRead = 3;

  // A reader over a channel that delivers at most kPerRead bytes a read.
  BufferedReader* Reader(const Bytes& input, std::int64_t capacity = 8) {
    channel_.Reset(MemoryChannel::Create(input, kPerRead));
    return BufferedReader::WithChannel(channel_.Get(), capacity);
  }

  // Members are destroyed in reverse order: channel_ lets go of its reference before pool_ drains.
  base::AutoReleaseScope pool_;
  RZRef<MemoryChannel> channel_;
};

struct ReadCase {
  std::int64_t length;
  // The length each channel read asked for.
  Lengths channelReads;
};

TEST_F(BufferedReaderTest, RefillsForShortRestsAndReadsLongOnesDirectly) {
  // Each channel read yields 3 bytes. For 20 the direct reads leave 17, 14, 11, 8 and then 5,
  // which is below the capacity 8; two refills follow, and 1 byte of the second stays buffered.
  const ReadCase cases[] = {
      {6, {8, 8}},                      // two refills of 3
      {20, {20, 17, 14, 11, 8, 8, 8}},  // direct while 8 or more remain
      {8, {8, 8, 8}},                   // 5 left after the first direct read
      {1, {8}},
  };
  const Bytes input = Counting(30);
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.length);
    BufferedReader* reader = Reader(input);
    Bytes buffer(static_cast<std::size_t>(c.length));
    EXPECT_EQ(reader->Read(buffer.data(), c.length), c.length);
    EXPECT_EQ(buffer, Slice(input, 0, buffer.size()));
    EXPECT_EQ(channel_->Reads(), c.channelReads);

    // What the last refill brought beyond the request is served next.
    const std::int64_t consumed = 30 - channel_->Unread();
    const std::int64_t buffered = consumed - c.length;
    if (buffered > 0) {
      Bytes rest(static_cast<std::size_t>(buffered));
      EXPECT_EQ(reader->Read(rest.data(), buffered), buffered);
      EXPECT_EQ(rest, Slice(input, buffer.size(), rest.size()));
      EXPECT_EQ(channel_->Reads(), c.channelReads);
    }
  }
}

TEST_F(BufferedReaderTest, EndOfStreamShortensTheReadThenGivesZero) {
  BufferedReader* reader = Reader({1, 2, 3, 4});
  std::uint8_t buffer[6] = {};
  EXPECT_EQ(reader->Read(buffer, 6), 4);
  EXPECT_EQ(Bytes(buffer, buffer + 4), (Bytes{1, 2, 3, 4}));
  EXPECT_EQ(reader->Read(buffer, 6), 0);
  // 20 is at least the capacity, so this meets the end of the stream on the direct path.
  EXPECT_EQ(reader->Read(buffer, 20), 0);
}

TEST_F(BufferedReaderTest, LengthZeroReadsNothing) {
  BufferedReader* reader = Reader({1});
  EXPECT_EQ(reader->Read(nullptr, 0), 0);
  EXPECT_TRUE(channel_->Reads().empty());
}

// Below the page capacity the buffer lives inside the reader, from it on in
// pages of its own; both serve a stream of small reads across many refills.
TEST_F(BufferedReaderTest, ServesSmallReadsAcrossRefillsWhateverTheCapacity) {
  const Bytes input = Counting(40000);
  // Capacity 1 sends the requests of 7 down the direct path, and 8191 and 8192 lie on either side
  // of the page capacity. The channel's portions of 5000 are no multiple of 7, so requests
  // straddle refills.
  for (std::int64_t capacity : {std::int64_t{1}, std::int64_t{8}, std::int64_t{8191},
                                std::int64_t{8192}, std::int64_t{10000}}) {
    SCOPED_TRACE(capacity);
    channel_.Reset(MemoryChannel::Create(input, 5000));
    BufferedReader* reader = BufferedReader::WithChannel(channel_.Get(), capacity);
    Bytes output;
    std::uint8_t buffer[7];
    for (std::int64_t count; (count = reader->Read(buffer, sizeof buffer)) > 0;) {
      output.insert(output.end(), buffer, buffer + count);
    }
    EXPECT_EQ(output, input);
  }
}

TEST_F(BufferedReaderTest, ShowsTheBufferedBytesInPlaceAndSkipsThem) {
  BufferedReader* reader = Reader(Counting(30));
  EXPECT_EQ(reader->PeekBuffered(), nullptr);
  std::uint8_t byte = 0xFF;
  reader->Read(&byte, 1);
  // The refill brought 3 bytes; 2 are left.
  ASSERT_EQ(reader->GetBufferedLength(), 2);
  const std::uint8_t* buffered = reader->PeekBuffered();
  ASSERT_NE(buffered, nullptr);
  EXPECT_EQ(Bytes(buffered, buffered + 2), (Bytes{1, 2}));
  reader->SkipBuffered(0);
  reader->SkipBuffered(1);
  EXPECT_EQ(reader->GetBufferedLength(), 1);
  EXPECT_EQ(reader->PeekBuffered(), buffered + 1);
  for (std::int64_t count : {std::int64_t{-1}, std::int64_t{2}}) {
    EXPECT_EQ(RaisedMessage<base::RZIllegalArgument>([&] { reader->SkipBuffered(count); }),
              "skip beyond the buffered bytes")
        << count;
  }
  // What was skipped is never read.
  reader->Read(&byte, 1);
  EXPECT_EQ(byte, 2);
  EXPECT_EQ(reader->PeekBuffered(), nullptr);
  EXPECT_EQ(channel_->Reads(), (Lengths{8}));

  reader->Read(&byte, 1);
  reader->Close();
  EXPECT_EQ(reader->PeekBuffered(), nullptr);
  EXPECT_EQ(reader->GetBufferedLength(), 0);
  EXPECT_THROW(reader->SkipBuffered(1), base::RZIllegalArgument);
}

TEST_F(BufferedReaderTest, CloseClosesTheChannelAndEndsReading) {
  BufferedReader* reader = Reader({1, 2, 3});
  std::uint8_t byte;
  // Leaves two bytes in the buffer, which must not be served after Close.
  reader->Read(&byte, 1);
  reader->Close();
  EXPECT_EQ(channel_->Closes(), 1);
  EXPECT_EQ(RaisedMessage<base::RZIllegalState>([&] { reader->Read(&byte, 1); }), "Channel Closed");
  // A zero-length read gives 0 on an open reader, so the closed check has to come before the
  // length check.
  EXPECT_EQ(RaisedMessage<base::RZIllegalState>([&] { reader->Read(nullptr, 0); }),
            "Channel Closed");
}

TEST_F(BufferedReaderTest, ReadsOnly) {
  BufferedReader* reader = Reader({});
  EXPECT_EQ(RaisedMessage<base::RZUnsupportedOperation>([&] { reader->Write("x", 1); }),
            "Write() not supported");
  reader->Flush();
  EXPECT_EQ(reader->GetHandle(), reinterpret_cast<void*>(~std::uintptr_t{0}));
}

TEST_F(BufferedReaderTest, CreationChecks) {
  channel_.Reset(MemoryChannel::Create());
  EXPECT_THROW(BufferedReader::WithChannel(nullptr, 8), base::RZNullPtr);
  EXPECT_EQ(RaisedMessage<base::RZIllegalArgument>(
                [&] { BufferedReader::WithChannel(channel_.Get(), -1); }),
            "size < 0");
  // A refused creation must not keep a reference: only channel_ holds one.
  EXPECT_EQ(channel_->RetainCount(), 1);
}

}  // namespace
}  // namespace io
}  // namespace rzfoundation
