// ByteSourceChannel: reads bytes held in memory and knows where it is, so
// that a reader over it can be told the offset of every value and of the
// read that failed.
#ifndef TOOLS_QORCTL_BYTE_SOURCE_CHANNEL_H_
#define TOOLS_QORCTL_BYTE_SOURCE_CHANNEL_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "foundation/io/channel.h"

namespace qorctl {

class ByteSourceChannel final : public rzfoundation::io::IRZChannel {
 public:
  // One count for the caller; bytes must outlive the channel.
  static ByteSourceChannel* Create(std::string_view bytes);

  std::int64_t Read(void* buffer, std::int64_t length) override;
  // Raise RZUnsupportedOperation: the channel only reads.
  std::int64_t Write(const void* buffer, std::int64_t length) override;
  void Flush() override;
  void Close() override;
  void* GetHandle() const override;

  std::size_t Position() const { return position_; }
  void Seek(std::size_t position);
  // The length the latest read asked for: after a read came back empty, the
  // number of bytes still missing.
  std::int64_t LastRequested() const { return lastRequested_; }

 private:
  explicit ByteSourceChannel(std::string_view bytes);

  const std::string_view bytes_;
  std::size_t position_ = 0;
  std::int64_t lastRequested_ = 0;
};

}  // namespace qorctl

#endif  // TOOLS_QORCTL_BYTE_SOURCE_CHANNEL_H_
