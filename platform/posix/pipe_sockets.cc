#include "platform/posix/pipe_sockets.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <new>
#include <string>

#include "platform/posix/errno_map.h"
#include "platform/posix/pipe_listener.h"
#include "platform/posix/pipe_name.h"
#include "platform/posix/pipe_socket.h"
#include "platform/posix/pipe_trust.h"

namespace platform {
namespace {

// The pipe sockets connect without waiting, so that a full backlog is a busy
// pipe; a client's channel then waits in its transfers instead.
int Blocking(int fd) {
  const int flags = fd < 0 ? -1 : fcntl(fd, F_GETFL);
  if (flags >= 0 && fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0) return fd;
  if (fd >= 0) {
    SetLastErrorFromErrno(errno);
    ClosePipeSocket(fd);
  }
  return -1;
}

// The socket of the pipe `name`, the last refusal cleared first: false with
// the last error set, `invalid` for a name that is no pipe's.
bool Locate(LPCWSTR name, DWORD invalid, PipeLocation* location) {
  PipeRefusal().clear();
  if (name != nullptr && IsPipeName(name)) return LocatePipe(name, location);
  SetLastError(invalid);
  return false;
}

// fd once code is ERROR_SUCCESS, else -1 with code the last error.
int Outcome(DWORD code, int fd) {
  if (code == ERROR_SUCCESS) return fd;
  SetLastError(code);
  return -1;
}

}  // namespace
}  // namespace platform

int PlatformOpenPipeSocket(LPCWSTR name) {
  platform::PipeLocation location;
  if (!platform::Locate(name, ERROR_INVALID_PARAMETER, &location)) return -1;
  int fd;
  const DWORD code = platform::ConnectTrustedPipe(location, &fd);
  return code == ERROR_SUCCESS ? platform::Blocking(fd) : platform::Outcome(code, -1);
}

int PlatformListenPipeSocket(LPCWSTR name, PlatformPipeSocketFile* file) {
  platform::PipeLocation location;
  if (!platform::Locate(name, ERROR_INVALID_NAME, &location)) return -1;
  int fd = -1;
  platform::PipeSocketFile bound = {};
  const DWORD code = platform::ListenPipe(location, &fd, &bound);
  *file = PlatformPipeSocketFile{bound.device, bound.inode};
  return platform::Outcome(code, fd);
}

int PlatformAcceptPipeSocket(int listener) {
  int fd;
  DWORD code = platform::AcceptPipeSocket(listener, &fd);
  if (code == ERROR_SUCCESS) {
    std::string reason;
    code = platform::CheckPipePeer(fd, &reason);
    if (code != ERROR_SUCCESS) platform::ClosePipeSocket(fd);
  }
  return platform::Outcome(code, fd);
}

void PlatformClosePipeListener(int listener, const PlatformPipeSocketFile* file) {
  sockaddr_un address = {};
  socklen_t size = sizeof address;
  const bool named = getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size) == 0 &&
                     size > offsetof(sockaddr_un, sun_path) && address.sun_path[0] != 0;
  // The file goes while the socket still listens: closed first, the socket
  // would look stale to a server starting meanwhile, which would replace the
  // file with its own, perhaps under the same inode number, and the removal
  // would then take the new server's file.
  if (named) {
    try {
      platform::UnlinkPipeSocket(address.sun_path,
                                 platform::PipeSocketFile{static_cast<dev_t>(file->device),
                                                          static_cast<ino_t>(file->inode)});
    } catch (const std::bad_alloc&) {
      // The file stays: the next server replaces it, as it does a crashed
      // one's.
    }
  }
  close(listener);
}

DWORD PlatformErrorFromErrno(int errnum) { return platform::Win32ErrorFromErrno(errnum); }
