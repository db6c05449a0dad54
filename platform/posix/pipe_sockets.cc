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

// The pipe sockets are made non-blocking, for the overlapped transfers; a
// channel of its own waits in its transfers instead.
int Blocking(int fd) {
  const int flags = fd < 0 ? -1 : fcntl(fd, F_GETFL);
  if (flags >= 0 && fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0) return fd;
  if (fd >= 0) {
    SetLastErrorFromErrno(errno);
    ClosePipeSocket(fd);
  }
  return -1;
}

}  // namespace
}  // namespace platform

int PlatformOpenPipeSocket(LPCWSTR name) {
  platform::PipeRefusal().clear();
  if (name == nullptr || !platform::IsPipeName(name)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  platform::PipeLocation location;
  if (!platform::LocatePipe(name, &location)) return -1;
  int fd;
  const DWORD code = platform::ConnectTrustedPipe(location, &fd);
  if (code != ERROR_SUCCESS) {
    SetLastError(code);
    return -1;
  }
  return platform::Blocking(fd);
}

int PlatformListenPipeSocket(LPCWSTR name, PlatformPipeSocketFile* file) {
  platform::PipeRefusal().clear();
  if (name == nullptr || !platform::IsPipeName(name)) {
    SetLastError(ERROR_INVALID_NAME);
    return -1;
  }
  platform::PipeLocation location;
  if (!platform::LocatePipe(name, &location)) return -1;
  int fd;
  platform::PipeSocketFile bound;
  const DWORD code = platform::ListenPipe(location, &fd, &bound);
  if (code != ERROR_SUCCESS) {
    SetLastError(code);
    return -1;
  }
  *file = PlatformPipeSocketFile{bound.device, bound.inode};
  return fd;
}

int PlatformAcceptPipeSocket(int listener) {
  int fd;
  DWORD code = platform::AcceptPipeSocket(listener, &fd);
  if (code == ERROR_SUCCESS) {
    std::string reason;
    code = platform::CheckPipePeer(fd, &reason);
    if (code == ERROR_SUCCESS) return fd;
    platform::ClosePipeSocket(fd);
  }
  SetLastError(code);
  return -1;
}

void PlatformClosePipeListener(int listener, const PlatformPipeSocketFile* file) {
  sockaddr_un address = {};
  socklen_t size = sizeof address;
  const bool named = getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size) == 0 &&
                     size > offsetof(sockaddr_un, sun_path) && address.sun_path[0] != 0;
  close(listener);
  if (!named) return;
  try {
    platform::UnlinkPipeSocket(address.sun_path,
                               platform::PipeSocketFile{static_cast<dev_t>(file->device),
                                                        static_cast<ino_t>(file->inode)});
  } catch (const std::bad_alloc&) {
    // The file stays: the next server replaces it, as it does a crashed one's.
  }
}

DWORD PlatformErrorFromErrno(int errnum) { return platform::Win32ErrorFromErrno(errnum); }
