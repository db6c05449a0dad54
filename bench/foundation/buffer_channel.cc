/*
 * Keeps the written bytes in a vector with two positions: size_ ends the written part and
 * readPosition_ the part already read. The vector's own size is only storage and may exceed size_.
 */
#include "bench/foundation/buffer_channel.h"

#include <algorithm>
#include <cstring>

#include "platform/win32.h"

namespace rzfoundation {
namespace bench {

BufferChannel* BufferChannel::Create() { return new BufferChannel; }

std::int64_t BufferChannel::Read(void* buffer, std::int64_t length) {
  const std::size_t count = std::min(static_cast<std::size_t>(length), size_ - readPosition_);
  std::memcpy(buffer, bytes_.data() + readPosition_, count);
  readPosition_ += count;
  return static_cast<std::int64_t>(count);
}

std::int64_t BufferChannel::Write(const void* buffer, std::int64_t length) {
  const auto count = static_cast<std::size_t>(length);
  // At least doubling keeps repeated appends cheap. With 100 bytes of storage and 90 used, a write
  // of 20 needs 110 and gets 200, while a write of 150 needs and gets 240. Growing may move the
  // storage, which ends earlier pointers from Bytes.
  if (size_ + count > bytes_.size()) bytes_.resize(std::max(2 * bytes_.size(), size_ + count));
  std::memcpy(bytes_.data() + size_, buffer, count);
  size_ += count;
  return length;
}

void BufferChannel::Flush() {}

void BufferChannel::Close() {}

void* BufferChannel::GetHandle() const { return INVALID_HANDLE_VALUE; }

void BufferChannel::Clear() {
  size_ = 0;
  readPosition_ = 0;
}

}  // namespace bench
}  // namespace rzfoundation
