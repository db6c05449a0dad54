#include "platform/posix/pipe_object.h"

#include <errno.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <mutex>
#include <utility>

#include "platform/posix/errno_map.h"
#include "platform/posix/overlapped.h"
#include "platform/posix/pipe_socket.h"
#include "platform/posix/pipe_transfers.h"

namespace platform {
namespace {

DWORD SocketBufferSize(int fd, int option) {
  int size = 0;
  socklen_t length = sizeof size;
  if (fd < 0 || getsockopt(fd, SOL_SOCKET, option, &size, &length) != 0) return 0;
  return static_cast<DWORD>(size);
}

BOOL Refuse(DWORD code) {
  SetLastError(code);
  return FALSE;
}

}  // namespace

PipeObject::PipeObject(int fd, Access access)
    : FileObject(HandleKind::kPipe, -1),
      access_(access),
      server_{nullptr, 0, 0, 0},
      state_(State::kConnected),
      socket_(fd) {}

PipeObject::PipeObject(ServerEnd server, Access access)
    : FileObject(HandleKind::kPipe, -1),
      access_(access),
      server_(std::move(server)),
      state_(State::kListening),
      socket_(-1) {}

BOOL PipeObject::Read(void* buffer, DWORD size, DWORD* read, OVERLAPPED* overlapped) {
  if (!access_.read) return Refuse(ERROR_ACCESS_DENIED);
  return RunTransfer(this, NewReadTransfer(this, buffer, size), overlapped, read);
}

BOOL PipeObject::Write(const void* buffer, DWORD size, DWORD* written, OVERLAPPED* overlapped) {
  if (!access_.write) return Refuse(ERROR_ACCESS_DENIED);
  return RunTransfer(this, NewWriteTransfer(this, buffer, size), overlapped, written);
}

BOOL PipeObject::Close() {
  {
    std::lock_guard<std::mutex> lock(SignalMutex());
    EndTransfers(this, ERROR_BROKEN_PIPE, nullptr, 0);
    DropConnection();
    state_ = State::kClosed;
  }
  if (server_.listener != nullptr) RemovePipeInstance(server_.listener);
  return TRUE;
}

BOOL PipeObject::Connect(OVERLAPPED* overlapped) {
  if (server_.listener == nullptr) return Refuse(ERROR_INVALID_FUNCTION);
  {
    std::lock_guard<std::mutex> lock(SignalMutex());
    if (state_ == State::kDisconnected) state_ = State::kListening;
  }
  DWORD ignored;
  return RunTransfer(this, NewConnectTransfer(this), overlapped, &ignored);
}

BOOL PipeObject::Disconnect() {
  if (server_.listener == nullptr) return Refuse(ERROR_NOT_SUPPORTED);
  std::lock_guard<std::mutex> lock(SignalMutex());
  EndTransfers(this, ERROR_PIPE_NOT_CONNECTED, nullptr, 0);
  DropConnection();
  state_ = State::kDisconnected;
  return TRUE;
}

// A client end cannot learn the sizes its server asked for; it gives those
// of its own socket, and no limit of instances.
BOOL PipeObject::GetInfo(DWORD* flags, DWORD* outBufferSize, DWORD* inBufferSize,
                         DWORD* maxInstances) const {
  bool server = server_.listener != nullptr;
  if (flags != nullptr) *flags = (server ? PIPE_SERVER_END : PIPE_CLIENT_END) | PIPE_TYPE_BYTE;
  if (server) {
    if (outBufferSize != nullptr) *outBufferSize = server_.outBufferSize;
    if (inBufferSize != nullptr) *inBufferSize = server_.inBufferSize;
    if (maxInstances != nullptr) *maxInstances = server_.maxInstances;
    return TRUE;
  }
  std::lock_guard<std::mutex> lock(SignalMutex());
  if (outBufferSize != nullptr) *outBufferSize = SocketBufferSize(socket_, SO_SNDBUF);
  if (inBufferSize != nullptr) *inBufferSize = SocketBufferSize(socket_, SO_RCVBUF);
  if (maxInstances != nullptr) *maxInstances = PIPE_UNLIMITED_INSTANCES;
  return TRUE;
}

BOOL PipeObject::Peek(void* buffer, DWORD size, DWORD* read, DWORD* available,
                      DWORD* leftThisMessage) {
  if (!access_.read) return Refuse(ERROR_ACCESS_DENIED);
  std::lock_guard<std::mutex> lock(SignalMutex());
  const DWORD code = ConnectLocked();
  if (code != ERROR_SUCCESS) return Refuse(code);
  char scratch;
  const bool copy = buffer != nullptr && size > 0;
  const ssize_t count =
      recv(socket_, copy ? buffer : &scratch, copy ? size : 1, MSG_PEEK | MSG_DONTWAIT);
  int waiting = 0;
  if (count == 0 || (count < 0 && errno == ECONNRESET)) return Refuse(ERROR_BROKEN_PIPE);
  if (count < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
    return Refuse(Win32ErrorFromErrno(errno));
  }
  if (count > 0 && ioctl(socket_, FIONREAD, &waiting) != 0) {
    return Refuse(Win32ErrorFromErrno(errno));
  }
  if (read != nullptr) *read = copy && count > 0 ? static_cast<DWORD>(count) : 0;
  if (available != nullptr) *available = static_cast<DWORD>(waiting);
  if (leftThisMessage != nullptr) *leftThisMessage = 0;
  return TRUE;
}

int PipeObject::TakeSocket() {
  std::lock_guard<std::mutex> lock(SignalMutex());
  const DWORD code = ConnectLocked();
  if (code != ERROR_SUCCESS) {
    SetLastError(code);
    return -1;
  }
  EndTransfers(this, ERROR_PIPE_NOT_CONNECTED, nullptr, 0);
  const int fd = socket_;
  socket_ = -1;
  state_ = State::kDisconnected;
  return fd;
}

DWORD PipeObject::ConnectLocked() {
  switch (state_) {
    case State::kConnected:
      return ERROR_SUCCESS;
    case State::kDisconnected:
      return ERROR_PIPE_NOT_CONNECTED;
    case State::kClosed:
      return ERROR_INVALID_HANDLE;
    case State::kListening:
      break;
  }
  // A failed accept costs the kernel a socket made and freed again.
  pollfd client = {server_.listener->fd(), POLLIN, 0};
  if (poll(&client, 1, 0) <= 0) return ERROR_PIPE_LISTENING;
  int fd = accept4(server_.listener->fd(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
  if (fd < 0) {
    bool waiting =
        errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR || errno == ECONNABORTED;
    return waiting ? ERROR_PIPE_LISTENING : Win32ErrorFromErrno(errno);
  }
  socket_ = fd;
  state_ = State::kConnected;
  return ERROR_SUCCESS;
}

int PipeObject::listener() const {
  return server_.listener == nullptr ? -1 : server_.listener->fd();
}

void PipeObject::DropConnection() {
  if (socket_ < 0) return;
  ClosePipeSocket(socket_);
  socket_ = -1;
}

HANDLE InsertPipe(std::shared_ptr<PipeObject> object) {
  HANDLE handle = InsertHandle(object);
  if (handle != nullptr) return handle;
  object->Close();
  SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return INVALID_HANDLE_VALUE;
}

std::shared_ptr<PipeObject> LookupPipe(HANDLE handle) {
  return std::static_pointer_cast<PipeObject>(LookupHandle(handle, HandleKind::kPipe));
}

}  // namespace platform
