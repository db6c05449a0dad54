/*
 * Collects small writes in a page buffer and passes them to the channel in order. fill_ counts the
 * waiting bytes, which WriteWaiting sends when a new write does not fit beside them, when a large
 * write must follow them, or on a flush. A null buffer_ marks the writer as closed.
 */
#include "foundation/io/buffered_writer.h"

#include <cstring>

#include "foundation/base/raise.h"
#include "foundation/base/ref.h"
#include "foundation/base/vm_allocator.h"
#include "foundation/data/checks.h"
#include "foundation/data/data_wrapper.h"
#include "platform/win32.h"

namespace rzfoundation {
namespace io {

BufferedWriter* BufferedWriter::WithChannel(IRZChannel* channel, std::int64_t capacity) {
  data::CheckNotNull(channel);
  if (capacity < 0) base::RaiseSizeCheckFailure();
  base::WinVMAlloc* pages = base::WinVMAlloc::Shared();
  void* buffer = pages->Allocate(static_cast<std::size_t>(capacity));
  // The wrapper is given the allocator along with the pages; the writer retains the wrapper, so
  // the local reference can go on return.
  RZRef<data::DataWrapper> bufferOwner(data::DataWrapper::Create(buffer, capacity, pages));
  return IRZType::AutoRelease(
      new BufferedWriter(channel, static_cast<std::uint64_t>(capacity), buffer, bufferOwner.Get()));
}

BufferedWriter::BufferedWriter(IRZChannel* channel, std::uint64_t capacity, void* buffer,
                               data::DataWrapper* bufferOwner)
    : capacity_(capacity),
      buffer_(static_cast<std::uint8_t*>(buffer)),
      fill_(0),
      channel_(IRZType::Retain(channel)),
      bufferOwner_(IRZType::Retain(bufferOwner)) {}

BufferedWriter::~BufferedWriter() {
  IRZType::Release(channel_);
  IRZType::Release(bufferOwner_);
}

std::int64_t BufferedWriter::Read(void*, std::int64_t) {
  base::RaiseUnsupportedOperation("Read() not supported");
}

std::int64_t BufferedWriter::Write(const void* buffer, std::int64_t length) {
  CheckOpen();
  data::CheckBuffer(buffer, length);
  const auto size = static_cast<std::uint64_t>(length);
  // With capacity 0 no write is shorter, so all of them go directly to the channel.
  if (size < capacity_) {
    // With capacity 100 and 60 bytes waiting, 40 more just fit and stay buffered, while 41 send
    // the 60 first. The subtraction cannot wrap because fill_ never exceeds capacity_.
    if (fill_ > 0 && size > capacity_ - fill_) WriteWaiting();
    if (size > 0) std::memcpy(buffer_ + fill_, buffer, size);
    fill_ += size;
  } else {
    WriteWaiting();
    channel_->Write(buffer, length);
  }
  return length;
}

void BufferedWriter::Flush() {
  CheckOpen();
  WriteWaiting();
  channel_->Flush();
}

void BufferedWriter::Close() {
  // Needed for repeated calls, since Flush raises on a closed writer.
  if (buffer_ == nullptr) return;
  Flush();
  channel_->Close();
  // Cleared last: if flushing or closing raises, the writer stays open and Close can be called
  // again. The memory itself stays with bufferOwner_.
  buffer_ = nullptr;
}

void* BufferedWriter::GetHandle() const { return INVALID_HANDLE_VALUE; }

void BufferedWriter::CheckOpen() const {
  if (buffer_ == nullptr) base::RaiseIllegalState("Channel Closed");
}

void BufferedWriter::WriteWaiting() {
  if (fill_ == 0) return;
  channel_->Write(buffer_, static_cast<std::int64_t>(fill_));
  fill_ = 0;
}

}  // namespace io
}  // namespace rzfoundation
