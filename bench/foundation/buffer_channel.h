// BufferChannel: a channel over one growing byte buffer in memory. Writes
// append to it, reads take from it in order; the buffer's storage is kept
// across Clear, so a benchmark that encodes into it again and again
// allocates only while the first message grows it.
#ifndef BENCH_FOUNDATION_BUFFER_CHANNEL_H_
#define BENCH_FOUNDATION_BUFFER_CHANNEL_H_

#include <cstddef>
#include <cstdint>
#include <vector>

#include "foundation/io/channel.h"

namespace rzfoundation {
namespace bench {

class BufferChannel final : public io::IRZChannel {
 public:
  // An owned count.
  static BufferChannel* Create();

  // As much as is left unread, up to length; 0 at the end of the bytes.
  std::int64_t Read(void* buffer, std::int64_t length) override;
  std::int64_t Write(const void* buffer, std::int64_t length) override;
  void Flush() override;
  void Close() override;
  void* GetHandle() const override;

  // Empties the buffer.
  void Clear();
  // Reads start over from the first byte.
  void Rewind() { readPosition_ = 0; }

  const std::uint8_t* Bytes() const { return bytes_.data(); }
  std::size_t Size() const { return size_; }

 private:
  BufferChannel() = default;

  std::vector<std::uint8_t> bytes_;
  std::size_t size_ = 0;
  std::size_t readPosition_ = 0;
};

}  // namespace bench
}  // namespace rzfoundation

#endif  // BENCH_FOUNDATION_BUFFER_CHANNEL_H_
