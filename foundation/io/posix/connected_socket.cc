#include "foundation/io/posix/connected_socket.h"

#include <errno.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include "foundation/base/raise.h"
#include "foundation/io/transfer_length.h"
#include "foundation/system/sys_error.h"
#include "foundation/thread/deadline.h"
#include "platform/posix/pipe_sockets.h"
#include "platform/win32.h"

namespace rzfoundation {
namespace io {

namespace {

bool WouldBlock(int errnum) { return errnum == EAGAIN || errnum == EWOULDBLOCK; }

[[noreturn]] void RaiseErrno(const char* call, int errnum) {
  system::RaiseSystemError(call, ::PlatformErrorFromErrno(errnum));
}

// Whether fd became ready for events before limit passed; a failed poll
// counts as ready, and the transfer that follows reports the failure.
bool AwaitReady(int fd, short events, const thread::Deadline& limit) {
  pollfd ready = {fd, events, 0};
  int count;
  do {
    count = poll(&ready, 1, static_cast<int>(limit.RemainingMilliseconds()));
  } while (count < 0 && errno == EINTR);
  return count != 0;
}

// Sets a flag for its scope.
class Raised {
 public:
  explicit Raised(std::atomic<bool>& flag) : flag_(flag) { flag_ = true; }
  ~Raised() { flag_ = false; }
  Raised(const Raised&) = delete;
  Raised& operator=(const Raised&) = delete;

 private:
  std::atomic<bool>& flag_;
};

}  // namespace

ConnectedSocket::Use::Use(ConnectedSocket& socket, const char* call, bool allowed)
    : socket_(socket), fd_(socket.BeginUse()) {
  const std::uint32_t refusal =
      fd_ < 0 ? ERROR_INVALID_HANDLE : (allowed ? ERROR_SUCCESS : ERROR_ACCESS_DENIED);
  if (refusal == ERROR_SUCCESS) return;
  // The destructor does not run for a constructor that raises.
  socket_.EndUse();
  system::RaiseSystemError(call, refusal);
}

ConnectedSocket::Use::~Use() { socket_.EndUse(); }

ConnectedSocket::ConnectedSocket(bool reads, bool writes)
    : reads_(reads), writes_(writes), fd_(-1), uses_(0), closed_(false), reading_(false) {}

ConnectedSocket::~ConnectedSocket() { Close(); }

void ConnectedSocket::Adopt(int fd) {
  thread::CriticalSectionHold hold(lock_);
  fd_ = fd;
}

std::int64_t ConnectedSocket::Read(void* buffer, std::int64_t length,
                                   const thread::Deadline* limit) {
  const Use use(*this, "ReadFile", reads_);
  if (length == 0) return 0;
  const int fd = use.Descriptor();
  const Raised reading(reading_);
  // Under a limit the receive must not wait: the poll does.
  if (limit != nullptr && !AwaitReady(fd, POLLIN, *limit)) TimedOut();
  for (;;) {
    const ssize_t count = recv(fd, buffer, TransferLength(length), limit ? MSG_DONTWAIT : 0);
    if (count >= 0) return count;
    const int error = errno;
    if (error == EINTR) continue;
    // The peer's end, as the pipe's server closing it.
    if (error == ECONNRESET) return 0;
    if (limit == nullptr || !WouldBlock(error)) RaiseErrno("ReadFile", error);
    if (!AwaitReady(fd, POLLIN, *limit)) TimedOut();
  }
}

std::int64_t ConnectedSocket::Write(const void* buffer, std::int64_t length,
                                    const thread::Deadline* limit) {
  const Use use(*this, "WriteFile", writes_);
  const int fd = use.Descriptor();
  const auto* bytes = static_cast<const char*>(buffer);
  const int flags = MSG_NOSIGNAL | (limit ? MSG_DONTWAIT : 0);
  for (std::int64_t sent = 0; sent < length;) {
    const ssize_t count = send(fd, bytes + sent, TransferLength(length - sent), flags);
    if (count >= 0) {
      sent += count;
      continue;
    }
    const int error = errno;
    if (error == EINTR) continue;
    if (error == EPIPE || error == ECONNRESET) {
      system::RaiseSystemError("WriteFile", closed_.load() ? ERROR_BROKEN_PIPE : ERROR_NO_DATA);
    }
    if (limit == nullptr || !WouldBlock(error)) RaiseErrno("WriteFile", error);
    if (!AwaitReady(fd, POLLOUT, *limit)) TimedOut();
  }
  return length;
}

std::int64_t ConnectedSocket::Peek() {
  const Use use(*this, "PeekNamedPipe", reads_);
  const int fd = use.Descriptor();
  char byte;
  const ssize_t count = recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
  if (count > 0) {
    // The whole count costs a second call, only when something waits.
    int waiting = 0;
    if (ioctl(fd, FIONREAD, &waiting) != 0) RaiseErrno("PeekNamedPipe", errno);
    return waiting;
  }
  if (count == 0 || errno == ECONNRESET)
    system::RaiseSystemError("PeekNamedPipe", ERROR_BROKEN_PIPE);
  if (WouldBlock(errno) || errno == EINTR) return 0;
  RaiseErrno("PeekNamedPipe", errno);
}

std::uint32_t ConnectedSocket::BufferSize(int option, const char* call) {
  const Use use(*this, call, true);
  int size = 0;
  socklen_t length = sizeof size;
  if (getsockopt(use.Descriptor(), SOL_SOCKET, option, &size, &length) != 0) {
    RaiseErrno(call, errno);
  }
  return static_cast<std::uint32_t>(size);
}

void ConnectedSocket::Close() {
  thread::CriticalSectionHold hold(lock_);
  if (closed_.exchange(true) || fd_ < 0) return;
  // Both ways, so that the peer sees the end even while a child process
  // still holds a copy, and so that a transfer that waits ends now.
  shutdown(fd_, SHUT_RDWR);
  if (uses_ == 0) {
    close(fd_);
    fd_ = -1;
  }
}

int ConnectedSocket::Descriptor() const {
  thread::CriticalSectionHold hold(lock_);
  return closed_.load() ? -1 : fd_;
}

int ConnectedSocket::BeginUse() {
  thread::CriticalSectionHold hold(lock_);
  ++uses_;
  return closed_.load() ? -1 : fd_;
}

void ConnectedSocket::EndUse() {
  thread::CriticalSectionHold hold(lock_);
  if (--uses_ == 0 && closed_.load() && fd_ >= 0) {
    close(fd_);
    fd_ = -1;
  }
}

void ConnectedSocket::TimedOut() {
  Close();
  base::RaiseTimeOut("Pipe operation timed out");
}

}  // namespace io
}  // namespace rzfoundation
