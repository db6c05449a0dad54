#include "platform/posix/pipe_listener.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <mutex>
#include <new>
#include <utility>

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

class PipeRegistry {
 public:
  std::shared_ptr<PipeListener> Add(const PipeLocation& location, bool first, DWORD maxInstances) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = listeners_.find(location.socket);
    std::shared_ptr<PipeListener> listener;
    if (found != listeners_.end()) {
      listener = found->second;
      if (first) return Fail(ERROR_ACCESS_DENIED);
      if (listener->instances_ >= listener->maxInstances_) return Fail(ERROR_PIPE_BUSY);
    } else {
      listener = Listen(location, maxInstances);
      if (listener == nullptr) return nullptr;
      try {
        listeners_.emplace(location.socket, listener);
      } catch (const std::bad_alloc&) {
        Unlink(*listener);
        return Fail(ERROR_NOT_ENOUGH_MEMORY);
      }
    }
    ++listener->instances_;
    return listener;
  }

  void Remove(const std::shared_ptr<PipeListener>& listener) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (--listener->instances_ != 0) return;
    Unlink(*listener);
    listeners_.erase(listener->socket_);
  }

 private:
  static std::shared_ptr<PipeListener> Fail(DWORD code) {
    SetLastError(code);
    return nullptr;
  }

  static std::shared_ptr<PipeListener> Listen(const PipeLocation& location, DWORD maxInstances) {
    int fd;
    PipeSocketFile file;
    const DWORD code = ListenPipe(location, &fd, &file);
    if (code != ERROR_SUCCESS) return Fail(code);
    try {
      return std::make_shared<PipeListener>(location.socket, fd, file, maxInstances);
    } catch (const std::bad_alloc&) {
      UnlinkPipeSocket(location.socket, file);
      close(fd);
      return Fail(ERROR_NOT_ENOUGH_MEMORY);
    }
  }

  static void Unlink(const PipeListener& listener) {
    UnlinkPipeSocket(listener.socket_, listener.file_);
  }

  std::mutex mutex_;
  std::map<std::string, std::shared_ptr<PipeListener>> listeners_;  // guarded by mutex_
};

namespace {

PipeRegistry& Registry() {
  static auto* registry = new PipeRegistry;  // outlives every thread
  return *registry;
}

}  // namespace

PipeListener::PipeListener(std::string socket, int fd, PipeSocketFile file, DWORD maxInstances)
    : socket_(std::move(socket)), fd_(fd), file_(file), maxInstances_(maxInstances) {}

PipeListener::~PipeListener() { close(fd_); }

std::shared_ptr<PipeListener> AddPipeInstance(const PipeLocation& location, bool first,
                                              DWORD maxInstances) {
  try {
    return Registry().Add(location, first, maxInstances);
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
}

void RemovePipeInstance(const std::shared_ptr<PipeListener>& listener) {
  Registry().Remove(listener);
}

}  // namespace platform
