#include "platform/posix/pipe_trust.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <new>

#include "platform/posix/errno_map.h"
#include "platform/posix/pipe_socket.h"

namespace platform {
namespace {

// A refusal stands even when its reason cannot be written.
template <typename Text>
DWORD Refuse(std::string* reason, Text text) {
  try {
    *reason = text();
  } catch (const std::bad_alloc&) {
    reason->clear();
  }
  return ERROR_ACCESS_DENIED;
}

std::string Octal(mode_t mode) {
  char text[8];
  snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
  return text;
}

}  // namespace

DWORD OpenPipeDirectory(const std::string& directory, int* fd, std::string* reason) {
  *fd = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (*fd < 0) {
    const int error = errno;
    if (error == ENOENT) return ERROR_FILE_NOT_FOUND;
    // The last component is a symbolic link or no folder, or a folder on the
    // way is missing.
    if (error == ELOOP || error == ENOTDIR) {
      struct stat status;
      if (lstat(directory.c_str(), &status) != 0) return ERROR_FILE_NOT_FOUND;
      return Refuse(reason, [&] {
        return "the pipe folder '" + directory + "' is " +
               (S_ISLNK(status.st_mode) ? "a symbolic link" : "no folder");
      });
    }
    return Win32ErrorFromErrno(error);
  }
  struct stat status;
  const bool stated = fstat(*fd, &status) == 0;
  const int error = errno;
  if (stated && status.st_uid == geteuid() && (status.st_mode & (S_IRWXG | S_IRWXO)) == 0) {
    return ERROR_SUCCESS;
  }
  close(*fd);
  *fd = -1;
  if (!stated) return Win32ErrorFromErrno(error);
  if (status.st_uid != geteuid()) {
    return Refuse(reason, [&] {
      return "the pipe folder '" + directory + "' belongs to user " +
             std::to_string(status.st_uid) + ", not to user " + std::to_string(geteuid());
    });
  }
  return Refuse(reason, [&] {
    return "the pipe folder '" + directory + "' has mode " + Octal(status.st_mode) +
           ", open to other users";
  });
}

DWORD PreparePipeDirectory(const std::string& directory) {
  if (mkdir(directory.c_str(), S_IRWXU) != 0 && errno != EEXIST) {
    return errno == ENOENT ? ERROR_PATH_NOT_FOUND : Win32ErrorFromErrno(errno);
  }
  int fd;
  std::string reason;
  const DWORD code = OpenPipeDirectory(directory, &fd, &reason);
  if (code == ERROR_SUCCESS) close(fd);
  return code;
}

DWORD CheckPipePeer(int fd, std::string* reason) {
  struct ucred peer;
  socklen_t size = sizeof peer;
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0) {
    return Refuse(reason, [] { return std::string("the pipe's server cannot be identified"); });
  }
  if (peer.uid == geteuid()) return ERROR_SUCCESS;
  return Refuse(reason, [&] {
    return "the pipe's server runs as user " + std::to_string(peer.uid) + ", not as user " +
           std::to_string(geteuid());
  });
}

DWORD ConnectTrustedPipe(const PipeLocation& location, int* fd) {
  std::string& reason = PipeRefusal();
  reason.clear();
  int folder;
  DWORD code = OpenPipeDirectory(location.directory, &folder, &reason);
  if (code != ERROR_SUCCESS) return code;
  try {
    const std::string socket = "/proc/self/fd/" + std::to_string(folder) + "/" + location.file;
    code = socket.size() < sizeof(sockaddr_un::sun_path) ? ConnectPipeSocket(socket, fd)
                                                         : ERROR_FILENAME_EXCED_RANGE;
  } catch (const std::bad_alloc&) {
    code = ERROR_NOT_ENOUGH_MEMORY;
  }
  close(folder);
  if (code != ERROR_SUCCESS) return code;
  code = CheckPipePeer(*fd, &reason);
  if (code != ERROR_SUCCESS) ClosePipeSocket(*fd);
  return code;
}

std::string& PipeRefusal() {
  static thread_local std::string reason;
  return reason;
}

}  // namespace platform
