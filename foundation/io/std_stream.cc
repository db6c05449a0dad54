#include "foundation/io/std_stream.h"

#include "foundation/base/fork_handlers.h"
#include "foundation/data/checks.h"
#include "foundation/io/transfer_length.h"
#include "foundation/system/win32_calls.h"
#include "platform/win32.h"

namespace rzfoundation {
namespace io {

namespace {

const base::ForkHandlers forkHandlers __attribute__((init_priority(200))){
    "rzfoundation::io::StdStream", nullptr, nullptr, &StdStream::FreeWriteLockInForkedChild};

}  // namespace

StdStream* StdStream::StandardError() { return base::StaticInstance<StdStream>(); }

void StdStream::FreeWriteLockInForkedChild() { StandardError()->writeLock_.FreeInForkedChild(); }

StdStream::StdStream() : handleNumber_(static_cast<std::int32_t>(STD_ERROR_HANDLE)) {}

std::int64_t StdStream::Write(const void* buffer, std::int64_t length) {
  data::CheckBuffer(buffer, length);
  HANDLE handle = GetHandle();
  if (handle == nullptr) return 0;
  thread::CriticalSectionHold hold(writeLock_);
  ::SetFilePointer(handle, 0, nullptr, FILE_END);
  return win32::WriteFile(handle, buffer, TransferLength(length), nullptr);
}

std::int64_t StdStream::Read(void* buffer, std::int64_t length) {
  data::CheckBuffer(buffer, length);
  HANDLE handle = GetHandle();
  if (handle == nullptr) return 0;
  return win32::ReadFile(handle, buffer, TransferLength(length), nullptr);
}

void StdStream::Flush() {}

// This is the process's own handle, not a duplicate, so closing it affects other users of standard
// error too.
void StdStream::Close() { win32::CloseHandle(GetHandle()); }

void* StdStream::GetHandle() const { return win32::GetStdHandle(handleNumber_); }

}  // namespace io
}  // namespace rzfoundation
