// CreateFileW opens the client end of a named pipe only: the library opens
// no other file. The server must prove to be of our user before the handle
// exists, so that nothing is ever written to a stranger.
#include <memory>
#include <new>

#include "platform/posix/pipe_name.h"
#include "platform/posix/pipe_object.h"
#include "platform/posix/pipe_socket.h"
#include "platform/posix/pipe_trust.h"

namespace platform {
namespace {

// The socket of a trusted server, or the Win32 code of the failure.
DWORD ConnectTrusted(const PipeLocation& location, int* fd) {
  DWORD code = CheckPipeDirectory(location.directory);
  if (code != ERROR_SUCCESS) return code;
  code = ConnectPipeSocket(location.socket, fd);
  if (code != ERROR_SUCCESS) return code;
  code = CheckPipePeer(*fd);
  if (code != ERROR_SUCCESS) ClosePipeSocket(*fd);
  return code;
}

HANDLE Fail(DWORD code) {
  SetLastError(code);
  return INVALID_HANDLE_VALUE;
}

}  // namespace
}  // namespace platform

// Share mode, disposition, attributes and the security quality of service
// mean nothing for a socket; every pipe handle can do overlapped I/O.
HANDLE WINAPI CreateFileW(LPCWSTR fileName, DWORD desiredAccess, DWORD /*shareMode*/,
                          LPSECURITY_ATTRIBUTES /*attributes*/, DWORD /*creationDisposition*/,
                          DWORD /*flagsAndAttributes*/, HANDLE /*templateFile*/) {
  if (fileName == nullptr) return platform::Fail(ERROR_INVALID_PARAMETER);
  if (!platform::IsPipeName(fileName)) return platform::Fail(ERROR_NOT_SUPPORTED);
  platform::PipeLocation location;
  if (!platform::LocatePipe(fileName, &location)) return INVALID_HANDLE_VALUE;
  int fd;
  DWORD code = platform::ConnectTrusted(location, &fd);
  if (code != ERROR_SUCCESS) return platform::Fail(code);
  platform::PipeObject::Access access = {
      (desiredAccess & (GENERIC_READ | GENERIC_ALL)) != 0,
      (desiredAccess & (GENERIC_WRITE | GENERIC_ALL)) != 0,
  };
  std::shared_ptr<platform::PipeObject> pipe;
  try {
    pipe = std::make_shared<platform::PipeObject>(fd, access);
  } catch (const std::bad_alloc&) {
    platform::ClosePipeSocket(fd);
    return platform::Fail(ERROR_NOT_ENOUGH_MEMORY);
  }
  return platform::InsertPipe(std::move(pipe));
}
