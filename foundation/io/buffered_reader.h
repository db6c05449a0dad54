// BufferedReader: fetches large blocks from its channel and serves many
// small reads from memory. It reads only. Unlike a channel's own Read, its
// Read returns only once the whole request is there or the stream has
// ended.
#ifndef FOUNDATION_IO_BUFFERED_READER_H_
#define FOUNDATION_IO_BUFFERED_READER_H_

#include <cstdint>

#include "foundation/io/channel.h"

namespace rzfoundation {
namespace io {

class IRZBufferedReader : public IRZChannel {
 public:
  // The bytes fetched from the channel that no read has taken yet.
  virtual std::int64_t GetBufferedLength() const = 0;
  // Those bytes in place, GetBufferedLength() of them, for a caller that
  // reads them without a copy; valid until the reader is next called
  // otherwise. Null when none are buffered.
  virtual const std::uint8_t* PeekBuffered() const = 0;
  // Takes count of the buffered bytes, as a read of them would. A count
  // below 0 or beyond GetBufferedLength() raises RZIllegalArgument.
  virtual void SkipBuffered(std::int64_t count) = 0;
};

class BufferedReader final : public IRZBufferedReader {
 public:
  // From this capacity on the buffer is whole pages of its own; below it the
  // buffer shares the reader's allocation.
  static constexpr std::int64_t kPageBufferCapacity = 8192;

  // Autoreleased; holds a reference to channel. A null channel raises
  // RZNullPtr, a negative capacity RZIllegalArgument "size < 0".
  static BufferedReader* WithChannel(IRZChannel* channel, std::int64_t capacity);

  // Serves buffered bytes first; then, while the rest is shorter than the
  // capacity, refills the buffer with one channel read, else reads the rest
  // straight into buffer. Fewer than length bytes only when the stream
  // ends. A closed reader raises RZIllegalState "Channel Closed".
  std::int64_t Read(void* buffer, std::int64_t length) override;
  // Raises RZUnsupportedOperation.
  std::int64_t Write(const void* buffer, std::int64_t length) override;
  void Flush() override;
  // Closes the channel too, on every call.
  void Close() override;
  // The invalid handle value: the reader has no handle of its own.
  void* GetHandle() const override;
  // 0 once closed.
  std::int64_t GetBufferedLength() const override;
  const std::uint8_t* PeekBuffered() const override;
  void SkipBuffered(std::int64_t count) override;

 private:
  // The buffer is set here only when it shares the reader's allocation.
  BufferedReader(IRZChannel* channel, std::int64_t capacity);
  ~BufferedReader() override;

  bool HasPageBuffer() const { return capacity_ >= kPageBufferCapacity; }
  // Copies at most length buffered bytes; the number copied.
  std::int64_t TakeBuffered(std::uint8_t* destination, std::int64_t length);

  const std::int64_t capacity_;
  std::uint8_t* buffer_;
  std::int64_t position_;
  std::int64_t end_;
  IRZChannel* const channel_;
};

}  // namespace io
}  // namespace rzfoundation

#endif  // FOUNDATION_IO_BUFFERED_READER_H_
