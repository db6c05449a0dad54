/*
 * Compares the owners of pipe folders and socket peers with the effective user, giving Win32
 * codes; preparing a folder ends in the folder check.
 */
#include "platform/posix/pipe_trust.h"

#include <errno.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/posix/errno_map.h"

namespace platform {

DWORD CheckPipeDirectory(const std::string& directory) {
  struct stat status;
  // lstat does not follow a link, so a symbolic link fails S_ISDIR below.
  if (lstat(directory.c_str(), &status) != 0) {
    return errno == ENOENT || errno == ENOTDIR ? ERROR_FILE_NOT_FOUND : Win32ErrorFromErrno(errno);
  }
  bool trusted = S_ISDIR(status.st_mode) && status.st_uid == geteuid() &&
                 (status.st_mode & (S_IRWXG | S_IRWXO)) == 0;
  return trusted ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
}

DWORD PreparePipeDirectory(const std::string& directory) {
  // EEXIST goes on to the check, since what exists may be a file or another user's.
  if (mkdir(directory.c_str(), S_IRWXU) != 0 && errno != EEXIST) {
    return errno == ENOENT ? ERROR_PATH_NOT_FOUND : Win32ErrorFromErrno(errno);
  }
  return CheckPipeDirectory(directory);
}

DWORD CheckPipePeer(int fd) {
  struct ucred peer;
  socklen_t size = sizeof peer;
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0) return ERROR_ACCESS_DENIED;
  return peer.uid == geteuid() ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
}

}  // namespace platform
