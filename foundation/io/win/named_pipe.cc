#include "foundation/io/win/named_pipe.h"

#include "foundation/base/ref.h"
#include "foundation/data/checks.h"
#include "foundation/data/string.h"
#include "foundation/system/win/pipe_calls.h"
#include "foundation/system/win32_calls.h"
#include "platform/win32.h"

namespace rzfoundation {
namespace io {

WinNamedPipe* WinNamedPipe::Open(const data::IRZString* name, std::uint32_t mode) {
  data::CheckNotNull(name);
  RZRef<WinNamedPipe> pipe(new WinNamedPipe(name));
  const DWORD access =
      ((mode & kReadMode) != 0 ? GENERIC_READ : 0) | ((mode & kWriteMode) != 0 ? GENERIC_WRITE : 0);
  const UniChar* path = pipe->GetName()->GetUTF16();
  // Identification only: the server may learn who we are, never act as us.
  pipe->pipe_.Adopt(win32::CreateFileW(
      path, access, 0, nullptr, OPEN_EXISTING,
      FILE_FLAG_OVERLAPPED | SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION, nullptr));
  // Whoever holds the name may be another user waiting for our requests:
  // nothing is sent before the server is known to be ours.
  win32::PlatformCheckPipeServer(pipe->pipe_.Handle(), path);
  return pipe.AutoRelease();
}

WinNamedPipe::WinNamedPipe(const data::IRZString* name) : ClientPipe(name) {}

WinNamedPipe::~WinNamedPipe() = default;

std::int64_t WinNamedPipe::Read(void* buffer, std::int64_t length) {
  data::CheckBuffer(buffer, length);
  return pipe_.Read(buffer, length, WaitMilliseconds());
}

bool WinNamedPipe::IsReading() const { return pipe_.IsReading(); }

std::int64_t WinNamedPipe::Write(const void* buffer, std::int64_t length) {
  data::CheckBuffer(buffer, length);
  return pipe_.Write(buffer, length, WaitMilliseconds());
}

void WinNamedPipe::Flush() {}

std::int64_t WinNamedPipe::Peek() { return pipe_.Peek(); }

void WinNamedPipe::Close() { pipe_.Close(); }

void* WinNamedPipe::GetHandle() const { return pipe_.Handle(); }

std::uint32_t WinNamedPipe::GetOutputBufferSize() const {
  const OverlappedPipe::Use use(pipe_);
  std::uint32_t size = 0;
  win32::GetNamedPipeInfo(use.Handle(), nullptr, &size, nullptr, nullptr);
  return size;
}

std::uint32_t WinNamedPipe::GetInputBufferSize() const {
  const OverlappedPipe::Use use(pipe_);
  std::uint32_t size = 0;
  win32::GetNamedPipeInfo(use.Handle(), nullptr, nullptr, &size, nullptr);
  return size;
}

}  // namespace io
}  // namespace rzfoundation
