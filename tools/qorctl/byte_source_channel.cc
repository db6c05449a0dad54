/*
 * Serves reads from a view of memory, with position_ as the cursor that Read advances, Seek moves
 * and Close sets to the end, so that later reads return 0.
 */
#include "tools/qorctl/byte_source_channel.h"

#include <algorithm>
#include <cstring>

#include "foundation/base/raise.h"

namespace qorctl {

ByteSourceChannel* ByteSourceChannel::Create(std::string_view bytes) {
  return new ByteSourceChannel(bytes);
}

ByteSourceChannel::ByteSourceChannel(std::string_view bytes) : bytes_(bytes) {}

std::int64_t ByteSourceChannel::Read(void* buffer, std::int64_t length) {
  lastRequested_ = length;
  // A negative length counts as 0. With 10 bytes and position 8, asking for 4 yields 2.
  const std::size_t count = std::min(static_cast<std::size_t>(std::max<std::int64_t>(length, 0)),
                                     bytes_.size() - position_);
  std::memcpy(buffer, bytes_.data() + position_, count);
  position_ += count;
  return static_cast<std::int64_t>(count);
}

std::int64_t ByteSourceChannel::Write(const void*, std::int64_t) {
  rzfoundation::base::RaiseUnsupportedOperation("ByteSourceChannel::Write");
}

void ByteSourceChannel::Flush() {}

void ByteSourceChannel::Close() { position_ = bytes_.size(); }

void* ByteSourceChannel::GetHandle() const { return reinterpret_cast<void*>(~std::uintptr_t{0}); }

void ByteSourceChannel::Seek(std::size_t position) {
  // Clamping keeps position_ within the size; otherwise the unsigned subtraction in Read would
  // wrap.
  position_ = std::min(position, bytes_.size());
}

}  // namespace qorctl
