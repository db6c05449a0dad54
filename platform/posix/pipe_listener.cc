#include "platform/posix/pipe_listener.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/posix/errno_map.h"
#include "platform/posix/pipe_socket.h"
#include "platform/posix/pipe_trust.h"

namespace platform {

// Servers of several processes may start at once on one folder; they take
// turns, by a lock on the folder, at replacing a stale socket file and at
// removing their own.
class FolderLock {
 public:
  explicit FolderLock(const std::string& directory)
      : fd_(open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)) {
    // Waits while another holder has the lock. A flock lock belongs to the open file, so closing
    // the descriptor in the destructor releases it.
    if (fd_ >= 0) flock(fd_, LOCK_EX);
  }
  ~FolderLock() {
    if (fd_ >= 0) close(fd_);
  }

  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

 private:
  const int fd_;
};

DWORD ListenPipe(const PipeLocation& location, int* fd, PipeSocketFile* file) {
  DWORD code = PreparePipeDirectory(location.directory);
  if (code != ERROR_SUCCESS) return code;
  FolderLock folder(location.directory);
  int probe;
  code = ConnectPipeSocket(location.socket, &probe);
  if (code == ERROR_SUCCESS) ClosePipeSocket(probe);
  if (code != ERROR_FILE_NOT_FOUND) return ERROR_ACCESS_DENIED;
  if (unlink(location.socket.c_str()) != 0 && errno != ENOENT) return Win32ErrorFromErrno(errno);
  code = ListenPipeSocket(location.socket, fd);
  if (code != ERROR_SUCCESS) return code;
  struct stat status;
  if (lstat(location.socket.c_str(), &status) != 0) status = {};
  *file = PipeSocketFile{status.st_dev, status.st_ino};
  return ERROR_SUCCESS;
}

void UnlinkPipeSocket(const std::string& path, const PipeSocketFile& file) {
  FolderLock folder(path.substr(0, path.rfind('/')));
  struct stat status;
  if (lstat(path.c_str(), &status) == 0 && status.st_dev == file.device &&
      status.st_ino == file.inode) {
    unlink(path.c_str());
  }
}

}  // namespace platform
