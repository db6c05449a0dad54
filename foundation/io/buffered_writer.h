// BufferedWriter: gathers the many small writes of one message and hands
// them to its channel in large blocks. It writes only; nothing is sent
// before the buffer overflows or is flushed, and destroying the writer
// drops what is still waiting, so users flush explicitly.
#ifndef FOUNDATION_IO_BUFFERED_WRITER_H_
#define FOUNDATION_IO_BUFFERED_WRITER_H_

#include <cstdint>

#include "foundation/io/channel.h"

namespace rzfoundation {
namespace data {
class DataWrapper;
}  // namespace data

namespace io {

class IRZBufferedWriter : public IRZChannel {};

class BufferedWriter final : public IRZBufferedWriter {
 public:
  // Autoreleased; holds a reference to channel. A null channel raises
  // RZNullPtr, a negative capacity RZIllegalArgument "size < 0".
  static BufferedWriter* WithChannel(IRZChannel* channel, std::int64_t capacity);

  // Raises RZUnsupportedOperation.
  std::int64_t Read(void* buffer, std::int64_t length) override;
  // A write shorter than the capacity is buffered, after sending what waits
  // when it would not fit beside it; a longer one goes to the channel
  // directly, after what waits. Returns length. A closed writer raises
  // RZIllegalState "Channel Closed".
  std::int64_t Write(const void* buffer, std::int64_t length) override;
  // Sends what waits, then flushes the channel.
  void Flush() override;
  // Flushes and closes the channel once; later calls do nothing.
  void Close() override;
  // The invalid handle value: the writer has no handle of its own.
  void* GetHandle() const override;

 private:
  BufferedWriter(IRZChannel* channel, std::uint64_t capacity, void* buffer,
                 data::DataWrapper* bufferOwner);
  ~BufferedWriter() override;

  void CheckOpen() const;
  // Kept waiting when the channel fails.
  void WriteWaiting();

  const std::uint64_t capacity_;
  std::uint8_t* buffer_;
  std::uint64_t fill_;
  IRZChannel* const channel_;
  data::DataWrapper* const bufferOwner_;
};

}  // namespace io
}  // namespace rzfoundation

#endif  // FOUNDATION_IO_BUFFERED_WRITER_H_
