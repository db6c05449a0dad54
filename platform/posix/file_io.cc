// ReadFile, WriteFile, SetFilePointer and GetFileType on file handles.
#include <errno.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <memory>

#include "platform/posix/errno_map.h"
#include "platform/posix/file_object.h"

// As on Windows, the count is 0 unless the call moved bytes at once.
BOOL WINAPI ReadFile(HANDLE file, LPVOID buffer, DWORD size, LPDWORD read,
                     LPOVERLAPPED overlapped) {
  if (read != nullptr) *read = 0;
  std::shared_ptr<platform::FileObject> object = platform::LookupFile(file);
  return object != nullptr && object->Read(buffer, size, read, overlapped);
}

BOOL WINAPI WriteFile(HANDLE file, LPCVOID buffer, DWORD size, LPDWORD written,
                      LPOVERLAPPED overlapped) {
  if (written != nullptr) *written = 0;
  std::shared_ptr<platform::FileObject> object = platform::LookupFile(file);
  return object != nullptr && object->Write(buffer, size, written, overlapped);
}

DWORD WINAPI SetFilePointer(HANDLE file, LONG distance, PLONG distanceHigh, DWORD method) {
  static constexpr int kWhence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
  std::shared_ptr<platform::FileObject> object = platform::LookupFile(file);
  if (object == nullptr) return INVALID_SET_FILE_POINTER;
  if (method > FILE_END) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_SET_FILE_POINTER;
  }
  off_t offset = distanceHigh == nullptr
                     ? off_t{distance}
                     : static_cast<off_t>((uint64_t{static_cast<uint32_t>(*distanceHigh)} << 32) |
                                          static_cast<uint32_t>(distance));
  off_t position = lseek(object->fd(), offset, kWhence[method]);
  if (position < 0) {
    // Only a position before the start is a bad offset here.
    SetLastError(errno == EINVAL ? ERROR_NEGATIVE_SEEK : platform::Win32ErrorFromErrno(errno));
    return INVALID_SET_FILE_POINTER;
  }
  if (distanceHigh != nullptr) *distanceHigh = static_cast<LONG>(position >> 32);
  return static_cast<DWORD>(position);
}

// A terminal or other character device is what Windows calls a character
// file (a console, NUL); sockets and FIFOs are pipes.
DWORD WINAPI GetFileType(HANDLE file) {
  std::shared_ptr<platform::FileObject> object = platform::LookupFile(file);
  if (object == nullptr) return FILE_TYPE_UNKNOWN;
  struct stat status;
  if (fstat(object->fd(), &status) != 0) {
    SetLastError(platform::Win32ErrorFromErrno(errno));
    return FILE_TYPE_UNKNOWN;
  }
  SetLastError(NO_ERROR);
  if (S_ISREG(status.st_mode)) return FILE_TYPE_DISK;
  if (S_ISCHR(status.st_mode)) return FILE_TYPE_CHAR;
  if (S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode)) return FILE_TYPE_PIPE;
  return FILE_TYPE_UNKNOWN;
}
