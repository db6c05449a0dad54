#include "platform/posix/pipe_object.h"

#include <errno.h>
#include <poll.h>
#include <sys/socket.h>

#include <mutex>
#include <utility>

#include "platform/posix/errno_map.h"
#include "platform/posix/overlapped.h"
#include "platform/posix/pipe_socket.h"
#include "platform/posix/pipe_transfers.h"

namespace platform {
namespace {

BOOL Refuse(DWORD code) {
  SetLastError(code);
  return FALSE;
}

}  // namespace

PipeObject::PipeObject(int fd, Access access)
    : FileObject(HandleKind::kPipe, -1),
      access_(access),
      listener_(nullptr),
      state_(State::kConnected),
      socket_(fd) {}

PipeObject::PipeObject(std::shared_ptr<PipeListener> listener, Access access)
    : FileObject(HandleKind::kPipe, -1),
      access_(access),
      listener_(std::move(listener)),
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
  if (listener_ != nullptr) RemovePipeInstance(listener_);
  return TRUE;
}

BOOL PipeObject::Connect(OVERLAPPED* overlapped) {
  if (listener_ == nullptr) return Refuse(ERROR_INVALID_FUNCTION);
  {
    std::lock_guard<std::mutex> lock(SignalMutex());
    if (state_ == State::kDisconnected) state_ = State::kListening;
  }
  DWORD ignored;
  return RunTransfer(this, NewConnectTransfer(this), overlapped, &ignored);
}

BOOL PipeObject::Disconnect() {
  if (listener_ == nullptr) return Refuse(ERROR_NOT_SUPPORTED);
  std::lock_guard<std::mutex> lock(SignalMutex());
  EndTransfers(this, ERROR_PIPE_NOT_CONNECTED, nullptr, 0);
  DropConnection();
  state_ = State::kDisconnected;
  return TRUE;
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
  pollfd client = {listener_->fd(), POLLIN, 0};
  if (poll(&client, 1, 0) <= 0) return ERROR_PIPE_LISTENING;
  int fd = accept4(listener_->fd(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
  if (fd < 0) {
    bool waiting =
        errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR || errno == ECONNABORTED;
    return waiting ? ERROR_PIPE_LISTENING : Win32ErrorFromErrno(errno);
  }
  socket_ = fd;
  state_ = State::kConnected;
  return ERROR_SUCCESS;
}

int PipeObject::listener() const { return listener_ == nullptr ? -1 : listener_->fd(); }

void PipeObject::DropConnection() {
  if (socket_ < 0) return;
  ClosePipeSocket(socket_);
  // With -1 a second call does nothing, and Descriptor() falls back to the listener.
  socket_ = -1;
}

HANDLE InsertPipe(std::shared_ptr<PipeObject> object) {
  HANDLE handle = InsertHandle(object);
  if (handle != nullptr) return handle;
  // Withdraws the instance that a server end already counts for; the error is set afterwards so
  // that nothing in Close replaces it.
  object->Close();
  SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return INVALID_HANDLE_VALUE;
}

std::shared_ptr<PipeObject> LookupPipe(HANDLE handle) {
  return std::static_pointer_cast<PipeObject>(LookupHandle(handle, HandleKind::kPipe));
}

}  // namespace platform
