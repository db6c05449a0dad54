/*
 * Exercises BufferedWriter over an in-memory channel that records the length of each write, which
 * lets a test tell bytes held back from bytes sent on. Tests mostly get a writer from the fixture,
 * write through it, and compare the channel's recorded writes, output, flushes and closes. One
 * test uses a channel that can be told to raise instead, to see what becomes of waiting bytes.
 * Writers are owned by the innermost autorelease pool, so a pool must be open whenever one is
 * made.
 */
#include "foundation/io/buffered_writer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <numeric>
#include <vector>

#include "foundation/base/autorelease_pool.h"
#include "foundation/base/exception.h"
#include "foundation/base/raise.h"
#include "foundation/base/ref.h"
#include "memory_channel.h"
#include "raised_message.h"

namespace rzfoundation {
namespace io {
namespace {

using Lengths = std::vector<std::int64_t>;

// Bytes 0, 1, 2, ... as a source of distinct bytes.
Bytes Counting(std::size_t count) {
  Bytes bytes(count);
  // The values wrap to 0 after 255, so bytes are distinct only within the first 256; the longest
  // case below needs 20 + 2 + 30 = 52.
  std::iota(bytes.begin(), bytes.end(), std::uint8_t{0});
  return bytes;
}

// A channel that refuses writes while told to.
class RefusingChannel final : public IRZChannel {
 public:
  std::int64_t Read(void*, std::int64_t) override { return 0; }
  std::int64_t Write(const void* buffer, std::int64_t length) override {
    // Raises before anything is appended, so a refused write leaves Output() as it was.
    if (refusing_) base::RaiseIllegalState("refused");
    const auto* bytes = static_cast<const std::uint8_t*>(buffer);
    output_.insert(output_.end(), bytes, bytes + length);
    return length;
  }
  void Flush() override {}
  void Close() override {}
  void* GetHandle() const override { return nullptr; }

  void SetRefusing(bool refusing) { refusing_ = refusing; }
  const Bytes& Output() const { return output_; }

 private:
  bool refusing_ = false;
  Bytes output_;
};

class BufferedWriterTest : public ::testing::Test {
 protected:
  BufferedWriterTest() : channel_(MemoryChannel::Create()) {}

  BufferedWriter* Writer(std::int64_t capacity = 8) {
    return BufferedWriter::WithChannel(channel_.Get(), capacity);
  }

  // Declared before channel_, so it is open before the channel is made and drained only after
  // channel_ has given up its count.
  base::AutoReleaseScope pool_;
  RZRef<MemoryChannel> channel_;
};

struct BufferingCase {
  Lengths writes;
  // What the channel received before the flush, and after it.
  Lengths beforeFlush;
  Lengths afterFlush;
};

TEST_F(BufferedWriterTest, BuffersWhatFitsAndPassesLargeWritesThrough) {
  // Every case runs at the default capacity of 8. In {7, 1, 1} the first two writes fill the
  // buffer without sending it; the third finds no room, so 8 bytes go out and the last one waits
  // for Flush().
  const BufferingCase cases[] = {
      {{5, 5}, {5}, {5, 5}},     // the second does not fit beside the first
      {{3, 5}, {}, {8}},         // fills the buffer exactly
      {{8}, {8}, {8}},           // as large as the buffer: unbuffered
      {{3, 8}, {3, 8}, {3, 8}},  // waiting bytes leave before the large ones
      {{7, 1, 1}, {8}, {8, 1}},  // a full buffer is sent when more comes
      {{0, 2, 0}, {}, {2}},      // empty writes change nothing
      {{20, 2, 30}, {20, 2, 30}, {20, 2, 30}},
  };
  for (const BufferingCase& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.writes));
    // The records start empty for each case. The writer must be made after this, since it is tied
    // to the channel it was given.
    channel_.Reset(MemoryChannel::Create());
    BufferedWriter* writer = Writer();
    const std::int64_t total = std::accumulate(c.writes.begin(), c.writes.end(), std::int64_t{0});
    const Bytes source = Counting(static_cast<std::size_t>(total));
    std::int64_t offset = 0;
    for (std::int64_t length : c.writes) {
      EXPECT_EQ(writer->Write(source.data() + offset, length), length);
      offset += length;
    }
    EXPECT_EQ(channel_->Writes(), c.beforeFlush);
    writer->Flush();
    EXPECT_EQ(channel_->Writes(), c.afterFlush);
    // Lengths alone would not show bytes lost, repeated or out of order, so the content is
    // compared too.
    EXPECT_EQ(channel_->Output(), source);
    EXPECT_EQ(channel_->Flushes(), 1);
  }
}

TEST_F(BufferedWriterTest, FlushWithNothingWaitingStillFlushesTheChannel) {
  Writer()->Flush();
  // An empty buffer must not become a write of length 0, which the channel would record as an
  // entry.
  EXPECT_TRUE(channel_->Writes().empty());
  EXPECT_EQ(channel_->Flushes(), 1);
}

TEST_F(BufferedWriterTest, DestroyingDoesNotFlush) {
  {
    // Leaving this scope drops the writer while three bytes still wait; with pool_ alone it would
    // live until the test ends.
    base::AutoReleaseScope inner;
    Writer()->Write("abc", 3);
  }
  EXPECT_TRUE(channel_->Writes().empty());
  EXPECT_EQ(channel_->Flushes(), 0);
  // Only the fixture's own count is left, so the writer no longer holds the channel.
  EXPECT_EQ(channel_->RetainCount(), 1);
}

TEST_F(BufferedWriterTest, CloseFlushesAndClosesOnce) {
  BufferedWriter* writer = Writer();
  writer->Write("abc", 3);
  writer->Close();
  EXPECT_EQ(channel_->Writes(), Lengths{3});
  EXPECT_EQ(channel_->Flushes(), 1);
  EXPECT_EQ(channel_->Closes(), 1);

  // Once closed, Write() and Flush() raise, while a second Close() does nothing: the counts below
  // stay at one.
  EXPECT_EQ(RaisedMessage<base::RZIllegalState>([&] { writer->Write("d", 1); }), "Channel Closed");
  EXPECT_EQ(RaisedMessage<base::RZIllegalState>([&] { writer->Flush(); }), "Channel Closed");
  writer->Close();
  EXPECT_EQ(channel_->Flushes(), 1);
  EXPECT_EQ(channel_->Closes(), 1);
  EXPECT_EQ(channel_->Writes(), Lengths{3});
}

TEST_F(BufferedWriterTest, WaitingBytesSurviveAFailingChannel) {
  RZRef<RefusingChannel> channel(new RefusingChannel);
  BufferedWriter* writer = BufferedWriter::WithChannel(channel.Get(), 8);
  writer->Write("abcde", 5);
  channel->SetRefusing(true);
  // Five bytes wait and four more exceed the capacity of 8, so the writer must first send the
  // five. That is refused, and the four new bytes are not taken in: the output at the end holds
  // only "abcde".
  EXPECT_EQ(RaisedMessage<base::RZIllegalState>([&] { writer->Write("fghi", 4); }), "refused");
  EXPECT_EQ(RaisedMessage<base::RZIllegalState>([&] { writer->Flush(); }), "refused");
  channel->SetRefusing(false);
  writer->Flush();
  EXPECT_EQ(channel->Output(), (Bytes{'a', 'b', 'c', 'd', 'e'}));
}

TEST_F(BufferedWriterTest, WritesOnly) {
  BufferedWriter* writer = Writer();
  std::uint8_t byte;
  EXPECT_EQ(RaisedMessage<base::RZUnsupportedOperation>([&] { writer->Read(&byte, 1); }),
            "Read() not supported");
  // All bits set, the same value that MemoryChannel::GetHandle() returns.
  EXPECT_EQ(writer->GetHandle(), reinterpret_cast<void*>(~std::uintptr_t{0}));
}

TEST_F(BufferedWriterTest, CreationChecks) {
  EXPECT_THROW(BufferedWriter::WithChannel(nullptr, 8), base::RZNullPtr);
  EXPECT_EQ(RaisedMessage<base::RZIllegalArgument>(
                [&] { BufferedWriter::WithChannel(channel_.Get(), -1); }),
            "size < 0");
  // Neither refused creation may leave a count behind on the channel.
  EXPECT_EQ(channel_->RetainCount(), 1);
}

TEST_F(BufferedWriterTest, CapacityZeroPassesEveryWriteThrough) {
  // With no room to hold even one byte, each write reaches the channel at once and no Flush() is
  // needed.
  BufferedWriter* writer = Writer(0);
  writer->Write("ab", 2);
  writer->Write("c", 1);
  EXPECT_EQ(channel_->Writes(), (Lengths{2, 1}));
}

}  // namespace
}  // namespace io
}  // namespace rzfoundation
