/*
 * Plays a channel from memory. Read, Peek and Close share position_, the cursor into the fixed
 * input, while Write only adds to written_, so what is written never shows up in later reads.
 */
#include "fuzz/byte_channel.h"

#include <algorithm>
#include <utility>

namespace rzfoundation {
namespace fuzz {

ByteChannel* ByteChannel::Create(Bytes input, std::int64_t maxPerRead) {
  return new ByteChannel(std::move(input), maxPerRead);
}

ByteChannel::ByteChannel(Bytes input, std::int64_t maxPerRead)
    : input_(std::move(input)), maxPerRead_(std::max<std::int64_t>(maxPerRead, 1)) {}

std::int64_t ByteChannel::Read(void* buffer, std::int64_t length) {
  const auto unread = static_cast<std::int64_t>(input_.size() - position_);
  // Ten bytes with a cap of 4 come out as 4, 4, 2 and then 0.
  const std::int64_t count = std::min({length, maxPerRead_, unread});
  std::copy_n(input_.begin() + static_cast<std::ptrdiff_t>(position_), count,
              static_cast<std::uint8_t*>(buffer));
  position_ += static_cast<std::size_t>(count);
  return count;
}

std::int64_t ByteChannel::Write(const void* buffer, std::int64_t length) {
  const auto* bytes = static_cast<const std::uint8_t*>(buffer);
  written_.insert(written_.end(), bytes, bytes + length);
  return length;
}

void ByteChannel::Flush() {}

// Only the cursor moves: the bytes written so far stay available through Written.
void ByteChannel::Close() { position_ = input_.size(); }

// All bits set, the value of INVALID_HANDLE_VALUE on Windows, as no system handle stands behind
// the channel.
void* ByteChannel::GetHandle() const { return reinterpret_cast<void*>(~std::uintptr_t{0}); }

std::int64_t ByteChannel::Peek() { return static_cast<std::int64_t>(input_.size() - position_); }

double ByteChannel::GetTimeout() const { return timeout_; }

io::IRZTimeoutChannel* ByteChannel::SetTimeout(double seconds) {
  timeout_ = seconds;
  return this;
}

// Its reads never wait, so a deadline is only remembered as the time-out.
io::IRZTimeoutChannel* ByteChannel::SetDeadline(double seconds) { return SetTimeout(seconds); }

}  // namespace fuzz
}  // namespace rzfoundation
