#include "foundation/io/win/overlapped_pipe.h"

#include "foundation/base/raise.h"
#include "foundation/io/transfer_length.h"
#include "foundation/system/sys_error.h"
#include "foundation/system/win/pipe_calls.h"
#include "foundation/system/win32_calls.h"
#include "foundation/thread/to_milliseconds.h"
#include "platform/win32.h"

namespace rzfoundation {
namespace io {

OverlappedPipe::OverlappedPipe()
    : readEvent_(nullptr),
      writeEvent_(nullptr),
      handle_(INVALID_HANDLE_VALUE),
      uses_(0),
      closed_(false) {
  readEvent_ = win32::CreateEventW(true, true, nullptr, nullptr);
  try {
    writeEvent_ = win32::CreateEventW(true, true, nullptr, nullptr);
  } catch (...) {
    win32::CloseHandle(readEvent_);
    throw;
  }
}

OverlappedPipe::~OverlappedPipe() {
  Close();
  win32::CloseHandle(writeEvent_);
  win32::CloseHandle(readEvent_);
}

void OverlappedPipe::Adopt(void* handle) {
  thread::CriticalSectionHold hold(lock_);
  handle_ = handle;
}

OverlappedPipe::Use::Use(OverlappedPipe& pipe) : pipe_(pipe), handle_(pipe.BeginUse()) {}

OverlappedPipe::Use::~Use() { pipe_.EndUse(); }

std::int64_t OverlappedPipe::Read(void* buffer, std::int64_t length, std::uint32_t milliseconds) {
  const Use use(*this);
  void* const handle = use.Handle();
  OVERLAPPED record = {};
  record.hEvent = readEvent_;
  std::uint32_t transferred = 0;
  const std::uint32_t code = Complete(
      win32::ReadFileOverlapped(handle, buffer, TransferLength(length), &transferred, &record),
      handle, readEvent_, &record, milliseconds, &transferred);
  if (code == ERROR_SUCCESS) return transferred;
  // The other end closed: to a reader, the end of the stream.
  if (code == ERROR_BROKEN_PIPE) return 0;
  system::RaiseSystemError("ReadFile", code);
}

// A transfer resets its event as it starts and sets it once it completes.
bool OverlappedPipe::IsReading() const {
  return win32::WaitForSingleObject(readEvent_, 0) == WAIT_TIMEOUT;
}

std::int64_t OverlappedPipe::Write(const void* buffer, std::int64_t length,
                                   std::uint32_t milliseconds) {
  const Use use(*this);
  void* const handle = use.Handle();
  OVERLAPPED record = {};
  record.hEvent = writeEvent_;
  std::uint32_t transferred = 0;
  const std::uint32_t code = Complete(
      win32::WriteFileOverlapped(handle, buffer, TransferLength(length), &transferred, &record),
      handle, writeEvent_, &record, milliseconds, &transferred);
  if (code != ERROR_SUCCESS) system::RaiseSystemError("WriteFile", code);
  return transferred;
}

std::int64_t OverlappedPipe::Peek() {
  const Use use(*this);
  return win32::PeekNamedPipe(use.Handle());
}

void OverlappedPipe::Close() {
  thread::CriticalSectionHold hold(lock_);
  if (closed_.exchange(true) || handle_ == INVALID_HANDLE_VALUE) return;
  if (uses_ == 0) {
    win32::CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
  } else {
    win32::CancelIoEx(handle_, nullptr);
  }
}

void* OverlappedPipe::Handle() const {
  thread::CriticalSectionHold hold(lock_);
  return closed_.load() ? INVALID_HANDLE_VALUE : handle_;
}

void* OverlappedPipe::BeginUse() {
  thread::CriticalSectionHold hold(lock_);
  ++uses_;
  return closed_.load() ? INVALID_HANDLE_VALUE : handle_;
}

void OverlappedPipe::EndUse() {
  thread::CriticalSectionHold hold(lock_);
  if (--uses_ == 0 && closed_.load() && handle_ != INVALID_HANDLE_VALUE) {
    win32::CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
  }
}

std::uint32_t OverlappedPipe::Complete(std::uint32_t startCode, void* handle, void* event,
                                       void* record, std::uint32_t milliseconds,
                                       std::uint32_t* transferred) {
  if (startCode != ERROR_IO_PENDING) return startCode;
  // A Close between the transfer's count and its start had nothing to
  // cancel yet.
  if (closed_.load()) win32::CancelIoEx(handle, record);
  AwaitCompletion(event, milliseconds);
  return win32::GetOverlappedResult(handle, record, transferred, true);
}

void OverlappedPipe::AwaitCompletion(void* event, std::uint32_t milliseconds) {
  if (win32::WaitForSingleObject(event, milliseconds) != WAIT_TIMEOUT) return;
  Close();
  // Closing cancels the transfer, but until it has completed the system may
  // still write to its record on our stack.
  win32::WaitForSingleObject(event, thread::kInfiniteWait);
  base::RaiseTimeOut("Pipe operation timed out");
}

}  // namespace io
}  // namespace rzfoundation
