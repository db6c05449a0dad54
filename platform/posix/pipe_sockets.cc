#include "platform/posix/pipe_sockets.h"

#include <errno.h>
#include <fcntl.h>

#include <memory>

#include "platform/posix/errno_map.h"
#include "platform/posix/pipe_name.h"
#include "platform/posix/pipe_object.h"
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

int PlatformTakePipeSocket(HANDLE pipe) {
  std::shared_ptr<platform::PipeObject> object = platform::LookupPipe(pipe);
  return object == nullptr ? -1 : platform::Blocking(object->TakeSocket());
}

DWORD PlatformErrorFromErrno(int errnum) { return platform::Win32ErrorFromErrno(errnum); }
