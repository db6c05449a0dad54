#include "foundation/io/buffered_reader.h"

#include <algorithm>
#include <cstring>

#include "foundation/base/raise.h"
#include "foundation/base/ref.h"
#include "foundation/base/vm_allocator.h"
#include "foundation/data/checks.h"
#include "platform/win32.h"

namespace rzfoundation {
namespace io {

namespace {

constexpr std::int64_t kClosed = -1;

}  // namespace

BufferedReader* BufferedReader::WithChannel(IRZChannel* channel, std::int64_t capacity) {
  data::CheckNotNull(channel);
  if (capacity < 0) base::RaiseSizeCheckFailure();
  // A small buffer is requested as extra bytes behind the object.
  if (capacity < kPageBufferCapacity) {
    return IRZType::AutoRelease(new (static_cast<std::size_t>(capacity))
                                    BufferedReader(channel, capacity));
  }
  // The reference owns the reader until its page buffer is in place.
  RZRef<BufferedReader> reader(new BufferedReader(channel, capacity));
  reader->buffer_ = static_cast<std::uint8_t*>(
      base::WinVMAlloc::Shared()->Allocate(static_cast<std::size_t>(capacity)));
  return reader.AutoRelease();
}

// capacity_ must stay declared before buffer_, because HasPageBuffer() reads it while buffer_ is
// being initialized.
BufferedReader::BufferedReader(IRZChannel* channel, std::int64_t capacity)
    : capacity_(capacity),
      buffer_(HasPageBuffer() ? nullptr : reinterpret_cast<std::uint8_t*>(this + 1)),
      position_(0),
      end_(0),
      channel_(IRZType::Retain(channel)) {}

BufferedReader::~BufferedReader() {
  if (HasPageBuffer()) base::WinVMAlloc::Shared()->Free(buffer_);
  IRZType::Release(channel_);
}

std::int64_t BufferedReader::Read(void* buffer, std::int64_t length) {
  if (position_ == kClosed) base::RaiseIllegalState("Channel Closed");
  data::CheckBuffer(buffer, length);
  auto* destination = static_cast<std::uint8_t*>(buffer);
  std::int64_t delivered = 0;
  // With capacity 4096 and 100 bytes buffered, a request for 10000 takes those 100 and then asks
  // the channel directly for 9900. If 8000 arrive, the last 1900 go through the buffer.
  while (delivered < length) {
    const std::int64_t remaining = length - delivered;
    std::int64_t step;
    if (position_ < end_) {
      step = TakeBuffered(destination + delivered, remaining);
    } else if (remaining < capacity_) {
      // Emptied before the channel is called, so that a read that raises leaves no old bytes to be
      // served again.
      position_ = 0;
      end_ = 0;
      end_ = channel_->Read(buffer_, capacity_);
      step = TakeBuffered(destination + delivered, remaining);
    } else {
      step = channel_->Read(destination + delivered, remaining);
    }
    // Zero comes from the channel itself or from a refill that brought nothing; both mean the end
    // of the stream.
    if (step == 0) break;
    delivered += step;
  }
  return delivered;
}

std::int64_t BufferedReader::Write(const void*, std::int64_t) {
  base::RaiseUnsupportedOperation("Write() not supported");
}

void BufferedReader::Flush() {}

void BufferedReader::Close() {
  // Marked before the channel is closed, so the reader counts as closed even if that call raises.
  position_ = kClosed;
  end_ = kClosed;
  channel_->Close();
}

void* BufferedReader::GetHandle() const { return INVALID_HANDLE_VALUE; }

std::int64_t BufferedReader::GetBufferedLength() const { return end_ - position_; }

const std::uint8_t* BufferedReader::PeekBuffered() const {
  return position_ < end_ ? buffer_ + position_ : nullptr;
}

void BufferedReader::SkipBuffered(std::int64_t count) {
  if (count < 0 || count > GetBufferedLength()) {
    base::RaiseIllegalArgument("skip beyond the buffered bytes");
  }
  position_ += count;
}

std::int64_t BufferedReader::TakeBuffered(std::uint8_t* destination, std::int64_t length) {
  const std::int64_t count = std::min(end_ - position_, length);
  std::memcpy(destination, buffer_ + position_, static_cast<std::size_t>(count));
  position_ += count;
  return count;
}

}  // namespace io
}  // namespace rzfoundation
