#include "platform/posix/pipe_socket.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "platform/posix/errno_map.h"

namespace platform {
namespace {

sockaddr_un AddressOf(const std::string& path) {
  sockaddr_un address = {};
  address.sun_family = AF_UNIX;
  // Copies the terminator too, so the path must be shorter than sun_path; LocatePipe refuses
  // longer ones.
  memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return address;
}

// A process may run with a standard descriptor closed. A socket given that
// number would be taken for the standard stream (GetStdHandle), and the
// log would be written into the pipe.
int AboveStandardDescriptors(int fd) {
  if (fd < 0 || fd > STDERR_FILENO) return fd;
  const int moved = fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
  const int error = errno;
  close(fd);
  // close may change errno, which NewSocket reads when the duplication failed.
  errno = error;
  return moved;
}

DWORD NewSocket(int* fd) {
  *fd = AboveStandardDescriptors(socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  return *fd < 0 ? Win32ErrorFromErrno(errno) : ERROR_SUCCESS;
}

DWORD ConnectError(int errnum) {
  switch (errnum) {
    case ENOENT:
    // The file of a server that is gone refuses connections; it counts as no pipe, so that a new
    // server may replace it. EAGAIN below means that a live server's backlog is full.
    case ECONNREFUSED:
      return ERROR_FILE_NOT_FOUND;
    case EAGAIN:
      return ERROR_PIPE_BUSY;
    default:
      return Win32ErrorFromErrno(errnum);
  }
}

}  // namespace

DWORD ConnectPipeSocket(const std::string& path, int* fd) {
  DWORD code = NewSocket(fd);
  if (code != ERROR_SUCCESS) return code;
  sockaddr_un address = AddressOf(path);
  int result;
  while ((result = connect(*fd, reinterpret_cast<sockaddr*>(&address), sizeof address)) != 0 &&
         errno == EINTR) {
  }
  if (result == 0) return ERROR_SUCCESS;
  code = ConnectError(errno);
  close(*fd);
  return code;
}

DWORD ListenPipeSocket(const std::string& path, int* fd) {
  DWORD code = NewSocket(fd);
  if (code != ERROR_SUCCESS) return code;
  sockaddr_un address = AddressOf(path);
  if (bind(*fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
    if (listen(*fd, SOMAXCONN) == 0) return ERROR_SUCCESS;
    code = Win32ErrorFromErrno(errno);
    // bind made this file, so a failed listen removes it; after a failed bind, a file at the path
    // is someone else's and stays.
    unlink(path.c_str());
  } else {
    code = Win32ErrorFromErrno(errno);
  }
  close(*fd);
  return code;
}

DWORD AcceptPipeSocket(int listener, int* fd) {
  int accepted;
  while ((accepted = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC)) < 0 && errno == EINTR) {
  }
  *fd = AboveStandardDescriptors(accepted);
  if (*fd >= 0) return ERROR_SUCCESS;
  const int error = errno;
  return error == EAGAIN || error == EWOULDBLOCK || error == ECONNABORTED
             ? ERROR_PIPE_LISTENING
             : Win32ErrorFromErrno(error);
}

void ClosePipeSocket(int fd) {
  // Ends the connection for the peer even while a duplicate of the descriptor is still open
  // elsewhere.
  shutdown(fd, SHUT_RDWR);
  close(fd);
}

}  // namespace platform
