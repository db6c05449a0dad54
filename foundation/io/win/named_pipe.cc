#include "foundation/io/win/named_pipe.h"

#include "foundation/base/raise.h"
#include "foundation/base/ref.h"
#include "foundation/data/checks.h"
#include "foundation/data/string.h"
#include "foundation/io/transfer_length.h"
#include "foundation/system/sys_error.h"
#include "foundation/system/win/pipe_calls.h"
#include "foundation/system/win32_calls.h"
#include "foundation/thread/to_milliseconds.h"
#include "platform/win32.h"

namespace rzfoundation {
namespace io {

class WinNamedPipe::Transfer {
 public:
  explicit Transfer(WinNamedPipe& pipe) : pipe_(pipe), handle_(pipe.BeginTransfer()) {}
  ~Transfer() { pipe_.EndTransfer(); }
  Transfer(const Transfer&) = delete;
  Transfer& operator=(const Transfer&) = delete;

  void* Handle() const { return handle_; }

 private:
  WinNamedPipe& pipe_;
  void* const handle_;
};

WinNamedPipe* WinNamedPipe::Open(const data::IRZString* name, std::uint32_t mode) {
  data::CheckNotNull(name);
  RZRef<WinNamedPipe> pipe(new WinNamedPipe(name));
  pipe->readEvent_ = win32::CreateEventW(true, true, nullptr, nullptr);
  pipe->writeEvent_ = win32::CreateEventW(true, true, nullptr, nullptr);
  const DWORD access =
      ((mode & kReadMode) != 0 ? GENERIC_READ : 0) | ((mode & kWriteMode) != 0 ? GENERIC_WRITE : 0);
  const UniChar* path = pipe->GetName()->GetUTF16();
  // Identification only: the server may learn who we are, never act as us.
  pipe->handle_ = win32::CreateFileW(
      path, access, 0, nullptr, OPEN_EXISTING,
      FILE_FLAG_OVERLAPPED | SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION, nullptr);
  // Whoever holds the name may be another user waiting for our requests:
  // nothing is sent before the server is known to be ours.
  win32::PlatformCheckPipeServer(pipe->handle_, path);
  return pipe.AutoRelease();
}

WinNamedPipe::WinNamedPipe(const data::IRZString* name)
    : ClientPipe(name),
      readEvent_(nullptr),
      writeEvent_(nullptr),
      handle_(INVALID_HANDLE_VALUE),
      transfers_(0),
      closed_(false) {}

WinNamedPipe::~WinNamedPipe() {
  Close();
  if (writeEvent_ != nullptr) win32::CloseHandle(writeEvent_);
  if (readEvent_ != nullptr) win32::CloseHandle(readEvent_);
}

std::int64_t WinNamedPipe::Read(void* buffer, std::int64_t length) {
  data::CheckBuffer(buffer, length);
  const Transfer transfer(*this);
  void* const handle = transfer.Handle();
  OVERLAPPED record = {};
  record.hEvent = readEvent_;
  std::uint32_t transferred = 0;
  const std::uint32_t code = Complete(
      win32::ReadFileOverlapped(handle, buffer, TransferLength(length), &transferred, &record),
      handle, readEvent_, &record, &transferred);
  if (code == ERROR_SUCCESS) return transferred;
  // The server closed its end: to a reader, the end of the stream.
  if (code == ERROR_BROKEN_PIPE) return 0;
  system::RaiseSystemError("ReadFile", code);
}

// A transfer resets its event as it starts and sets it once it completes.
bool WinNamedPipe::IsReading() const {
  return win32::WaitForSingleObject(readEvent_, 0) == WAIT_TIMEOUT;
}

std::int64_t WinNamedPipe::Write(const void* buffer, std::int64_t length) {
  data::CheckBuffer(buffer, length);
  const Transfer transfer(*this);
  void* const handle = transfer.Handle();
  OVERLAPPED record = {};
  record.hEvent = writeEvent_;
  std::uint32_t transferred = 0;
  const std::uint32_t code = Complete(
      win32::WriteFileOverlapped(handle, buffer, TransferLength(length), &transferred, &record),
      handle, writeEvent_, &record, &transferred);
  if (code != ERROR_SUCCESS) system::RaiseSystemError("WriteFile", code);
  return transferred;
}

void WinNamedPipe::Flush() {}

std::int64_t WinNamedPipe::Peek() {
  const Transfer transfer(*this);
  return win32::PeekNamedPipe(transfer.Handle());
}

void WinNamedPipe::Close() {
  thread::CriticalSectionHold hold(handleLock_);
  if (closed_.exchange(true) || handle_ == INVALID_HANDLE_VALUE) return;
  if (transfers_ == 0) {
    win32::CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
  } else {
    win32::CancelIoEx(handle_, nullptr);
  }
}

void* WinNamedPipe::GetHandle() const {
  thread::CriticalSectionHold hold(handleLock_);
  return closed_.load() ? INVALID_HANDLE_VALUE : handle_;
}

void* WinNamedPipe::BeginTransfer() {
  thread::CriticalSectionHold hold(handleLock_);
  ++transfers_;
  return closed_.load() ? INVALID_HANDLE_VALUE : handle_;
}

void WinNamedPipe::EndTransfer() {
  thread::CriticalSectionHold hold(handleLock_);
  if (--transfers_ == 0 && closed_.load() && handle_ != INVALID_HANDLE_VALUE) {
    win32::CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
  }
}

std::uint32_t WinNamedPipe::GetOutputBufferSize() const {
  std::uint32_t size = 0;
  win32::GetNamedPipeInfo(GetHandle(), nullptr, &size, nullptr, nullptr);
  return size;
}

std::uint32_t WinNamedPipe::GetInputBufferSize() const {
  std::uint32_t size = 0;
  win32::GetNamedPipeInfo(GetHandle(), nullptr, nullptr, &size, nullptr);
  return size;
}

std::uint32_t WinNamedPipe::Complete(std::uint32_t startCode, void* handle, void* event,
                                     void* record, std::uint32_t* transferred) {
  if (startCode != ERROR_IO_PENDING) return startCode;
  // A Close between the transfer's count and its start had nothing to
  // cancel yet.
  if (closed_.load()) win32::CancelIoEx(handle, record);
  AwaitCompletion(event);
  return win32::GetOverlappedResult(handle, record, transferred, true);
}

void WinNamedPipe::AwaitCompletion(void* event) {
  if (win32::WaitForSingleObject(event, WaitMilliseconds()) != WAIT_TIMEOUT) return;
  Close();
  // Closing cancels the transfer, but until it has completed the system may
  // still write to its record on our stack.
  win32::WaitForSingleObject(event, thread::kInfiniteWait);
  base::RaiseTimeOut("Pipe operation timed out");
}

}  // namespace io
}  // namespace rzfoundation
