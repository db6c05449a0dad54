/*
 * Does blocking I/O on a descriptor for the Win32 file calls, reporting failures as FALSE with a
 * translated errno. LookupFile yields the object, whose virtual Read and Write do the whole
 * transfer.
 */
#include "platform/posix/file_object.h"

#include <errno.h>
#include <unistd.h>

#include "platform/posix/errno_map.h"

namespace platform {
namespace {

bool RefuseOverlapped(const OVERLAPPED* overlapped) {
  if (overlapped == nullptr) return false;
  SetLastError(ERROR_INVALID_PARAMETER);
  return true;
}

}  // namespace

BOOL FileObject::Read(void* buffer, DWORD size, DWORD* read, OVERLAPPED* overlapped) {
  if (RefuseOverlapped(overlapped)) return FALSE;
  ssize_t count;
  // A signal that arrives before any data makes read fail with EINTR; the call is simply repeated.
  while ((count = ::read(fd_, buffer, size)) < 0 && errno == EINTR) {
  }
  if (count < 0) {
    SetLastErrorFromErrno(errno);
    return FALSE;
  }
  // A count of 0 at the end of the file is still a success.
  if (read != nullptr) *read = static_cast<DWORD>(count);
  return TRUE;
}

// All or an error, as a synchronous write on Windows.
BOOL FileObject::Write(const void* buffer, DWORD size, DWORD* written, OVERLAPPED* overlapped) {
  if (RefuseOverlapped(overlapped)) return FALSE;
  const char* bytes = static_cast<const char*>(buffer);
  DWORD done = 0;
  while (done < size) {
    // If 10 bytes are asked for and the first call takes 6, the next one starts at bytes + 6 with
    // 4 left.
    ssize_t count = ::write(fd_, bytes + done, size - done);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) {
      SetLastErrorFromErrno(errno);
      return FALSE;
    }
    done += static_cast<DWORD>(count);
  }
  if (written != nullptr) *written = done;
  return TRUE;
}

BOOL FileObject::Close() {
  // The descriptor is gone even when close reports an interruption.
  if (close(fd_) != 0 && errno != EINTR) {
    SetLastErrorFromErrno(errno);
    return FALSE;
  }
  return TRUE;
}

std::shared_ptr<FileObject> LookupFile(HANDLE handle) {
  std::shared_ptr<HandleObject> object = LookupHandle(handle);
  if (object == nullptr) return nullptr;
  // The cast goes by type rather than by kind, so that classes derived from FileObject are
  // accepted too.
  std::shared_ptr<FileObject> file = std::dynamic_pointer_cast<FileObject>(object);
  if (file == nullptr) SetLastError(ERROR_INVALID_HANDLE);
  return file;
}

}  // namespace platform
