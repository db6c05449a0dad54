/*
 * Opens a client pipe as a connected Unix socket and passes its transfers on to the
 * ConnectedSocket it owns, which makes the system calls and raises their failures. Each Read or
 * Write first turns the current time-out into one deadline, which the waits inside that transfer
 * then share.
 */
#include "foundation/io/posix/named_pipe.h"

#include <sys/socket.h>

#include <cstdint>

#include "foundation/data/checks.h"
#include "foundation/system/win32_calls.h"
#include "foundation/thread/to_milliseconds.h"
#include "platform/posix/pipe_sockets.h"
#include "platform/win32.h"

namespace rzfoundation {
namespace io {

PosixNamedPipe* PosixNamedPipe::Open(const data::IRZString* name, std::uint32_t mode) {
  data::CheckNotNull(name);
  // Held by a reference, so that a refused open frees the pipe; its socket has no descriptor yet
  // and closes nothing.
  RZRef<PosixNamedPipe> pipe(new PosixNamedPipe(name, mode));
  const UniChar* path = pipe->GetName()->GetUTF16();
  // Nothing is sent before the folder and the server are known to be ours:
  // the open checks both.
  const int fd = ::PlatformOpenPipeSocket(path);
  if (fd < 0) win32::RaiseCreateFileError(::GetLastError(), path);
  pipe->socket_.Adopt(fd);
  return pipe.AutoRelease();
}

// Mode 3 allows both directions. A direction whose bit is missing fails at its first transfer with
// ERROR_ACCESS_DENIED, not here.
PosixNamedPipe::PosixNamedPipe(const data::IRZString* name, std::uint32_t mode)
    : ClientPipe(name), socket_((mode & kReadMode) != 0, (mode & kWriteMode) != 0) {}

std::int64_t PosixNamedPipe::Read(void* buffer, std::int64_t length) {
  data::CheckBuffer(buffer, length);
  const std::optional<thread::Deadline> limit = Limit();
  return socket_.Read(buffer, length, limit ? &*limit : nullptr);
}

bool PosixNamedPipe::IsReading() const { return socket_.IsReading(); }

std::int64_t PosixNamedPipe::Write(const void* buffer, std::int64_t length) {
  data::CheckBuffer(buffer, length);
  const std::optional<thread::Deadline> limit = Limit();
  return socket_.Write(buffer, length, limit ? &*limit : nullptr);
}

// Write returns once the socket has taken the bytes, so the pipe holds nothing back.
void PosixNamedPipe::Flush() {}

void PosixNamedPipe::Close() { socket_.Close(); }

// The -1 of a closed socket widens to a pointer with all bits set, the invalid handle value.
void* PosixNamedPipe::GetHandle() const {
  return reinterpret_cast<void*>(static_cast<std::intptr_t>(socket_.Descriptor()));
}

std::int64_t PosixNamedPipe::Peek() { return socket_.Peek(); }

std::uint32_t PosixNamedPipe::GetOutputBufferSize() const {
  return socket_.BufferSize(SO_SNDBUF, "GetNamedPipeInfo");
}

std::uint32_t PosixNamedPipe::GetInputBufferSize() const {
  return socket_.BufferSize(SO_RCVBUF, "GetNamedPipeInfo");
}

// A wait of 1500 milliseconds becomes a deadline 1.5 seconds from now; kInfiniteWait becomes none,
// and the socket then blocks without polling.
std::optional<thread::Deadline> PosixNamedPipe::Limit() const {
  const std::uint32_t milliseconds = WaitMilliseconds();
  if (milliseconds == thread::kInfiniteWait) return std::nullopt;
  return thread::Deadline(milliseconds / 1000.0);
}

}  // namespace io
}  // namespace rzfoundation
