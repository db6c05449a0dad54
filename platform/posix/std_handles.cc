// The standard handles name the descriptors 0, 1 and 2 themselves, so that a
// standard stream reopened by the C runtime is reached through them as well,
// unless SetStdHandle has put another handle in their place.
#include <fcntl.h>

#include <memory>
#include <mutex>
#include <new>

#include "platform/posix/file_object.h"
#include "platform/posix/layer_locks.h"

namespace platform {
namespace {

std::mutex std_handles_mutex;
HANDLE std_handles[3];  // guarded by std_handles_mutex
// Which of std_handles SetStdHandle set to a handle of its own choice,
// returned as it is; guarded by std_handles_mutex.
bool std_handles_set[3];

int StdDescriptor(DWORD stdHandle) {
  switch (stdHandle) {
    case STD_INPUT_HANDLE:
      return 0;
    case STD_OUTPUT_HANDLE:
      return 1;
    case STD_ERROR_HANDLE:
      return 2;
    default:
      return -1;
  }
}

bool StillNames(HANDLE handle, int fd) {
  std::shared_ptr<FileObject> file = std::dynamic_pointer_cast<FileObject>(FindHandle(handle));
  return file != nullptr && file->fd() == fd;
}

}  // namespace

std::mutex& StdHandlesMutex() { return std_handles_mutex; }

}  // namespace platform

// Null when the process has no such descriptor open, as Windows gives null
// for a process without the standard handle. A closed handle is replaced.
HANDLE WINAPI GetStdHandle(DWORD stdHandle) {
  int fd = platform::StdDescriptor(stdHandle);
  if (fd < 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return INVALID_HANDLE_VALUE;
  }
  std::lock_guard<std::mutex> lock(platform::std_handles_mutex);
  HANDLE& handle = platform::std_handles[fd];
  if (platform::std_handles_set[fd]) return handle;
  if (handle != nullptr && platform::StillNames(handle, fd)) return handle;
  handle = nullptr;
  if (fcntl(fd, F_GETFD) == -1) return nullptr;
  try {
    handle = platform::InsertHandle(std::make_shared<platform::FileObject>(fd));
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  }
  return handle == nullptr ? INVALID_HANDLE_VALUE : handle;
}

// Any value is taken, as on Windows; one that names the descriptor gives the
// standard handle back to it.
BOOL WINAPI SetStdHandle(DWORD stdHandle, HANDLE handle) {
  int fd = platform::StdDescriptor(stdHandle);
  if (fd < 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  std::lock_guard<std::mutex> lock(platform::std_handles_mutex);
  platform::std_handles[fd] = handle;
  platform::std_handles_set[fd] = !platform::StillNames(handle, fd);
  return TRUE;
}
