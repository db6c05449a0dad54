// CreateFileW opens a file for synchronous I/O. Named pipes have no handles
// here: their client ends are sockets (PlatformOpenPipeSocket).
#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <memory>
#include <new>
#include <string>

#include "platform/posix/errno_map.h"
#include "platform/posix/file_object.h"
#include "platform/posix/pipe_name.h"
#include "platform/posix/system_path.h"

namespace platform {
namespace {

HANDLE Fail(DWORD code) {
  SetLastError(code);
  return INVALID_HANDLE_VALUE;
}

// Whether an access asks for reading, for writing.
bool Reads(DWORD desiredAccess) { return (desiredAccess & (GENERIC_READ | GENERIC_ALL)) != 0; }
bool Writes(DWORD desiredAccess) { return (desiredAccess & (GENERIC_WRITE | GENERIC_ALL)) != 0; }

// The open flags of the access asked for; -1 when it asks for neither
// reading nor writing.
int AccessFlags(DWORD desiredAccess) {
  const bool reads = Reads(desiredAccess);
  const bool writes = Writes(desiredAccess);
  if (reads && writes) return O_RDWR;
  if (reads) return O_RDONLY;
  if (writes) return O_WRONLY;
  return -1;
}

// The descriptor of the file at path, or -1 with the last error set. A file
// that CREATE_ALWAYS finds is emptied, and the last error then says so.
int OpenDescriptor(const std::string& path, int flags, DWORD disposition) {
  flags |= O_CLOEXEC;
  if (disposition == CREATE_ALWAYS) {
    for (;;) {
      int fd = open(path.c_str(), flags | O_CREAT | O_EXCL, 0666);
      if (fd >= 0) {
        SetLastError(ERROR_SUCCESS);
        return fd;
      }
      if (errno != EEXIST) break;
      fd = open(path.c_str(), flags | O_TRUNC);
      if (fd >= 0) {
        SetLastError(ERROR_ALREADY_EXISTS);
        return fd;
      }
      // Removed since the first open found it: create it after all.
      if (errno != ENOENT) break;
    }
  } else {
    const int fd = open(path.c_str(), flags);
    if (fd >= 0) {
      SetLastError(ERROR_SUCCESS);
      return fd;
    }
  }
  SetLastError(errno == ENOENT ? MissingPathError(path) : Win32ErrorFromErrno(errno));
  return -1;
}

// Share modes mean nothing here: other openers are never kept out.
HANDLE OpenFile(LPCWSTR fileName, DWORD desiredAccess, DWORD disposition, DWORD flags) {
  const int access = AccessFlags(desiredAccess);
  if (access < 0 || (disposition != CREATE_ALWAYS && disposition != OPEN_EXISTING) ||
      (flags & FILE_FLAG_OVERLAPPED) != 0) {
    return Fail(ERROR_INVALID_PARAMETER);
  }
  std::string path;
  if (!SystemPath(fileName, &path)) return INVALID_HANDLE_VALUE;
  const int fd = OpenDescriptor(path, access, disposition);
  if (fd < 0) return INVALID_HANDLE_VALUE;
  const DWORD opened = GetLastError();
  std::shared_ptr<FileObject> file;
  try {
    file = std::make_shared<FileObject>(fd);
  } catch (const std::bad_alloc&) {
    close(fd);
    return Fail(ERROR_NOT_ENOUGH_MEMORY);
  }
  HANDLE handle = InsertHandle(file);
  if (handle == nullptr) {
    file->Close();
    return Fail(ERROR_NOT_ENOUGH_MEMORY);
  }
  SetLastError(opened);
  return handle;
}

}  // namespace
}  // namespace platform

HANDLE WINAPI CreateFileW(LPCWSTR fileName, DWORD desiredAccess, DWORD /*shareMode*/,
                          LPSECURITY_ATTRIBUTES /*attributes*/, DWORD creationDisposition,
                          DWORD flagsAndAttributes, HANDLE /*templateFile*/) {
  if (fileName == nullptr) return platform::Fail(ERROR_INVALID_PARAMETER);
  if (platform::IsPipeName(fileName)) return platform::Fail(ERROR_NOT_SUPPORTED);
  return platform::OpenFile(fileName, desiredAccess, creationDisposition, flagsAndAttributes);
}
