// A file descriptor behind a handle, read and written synchronously.
#ifndef PLATFORM_POSIX_FILE_OBJECT_H_
#define PLATFORM_POSIX_FILE_OBJECT_H_

#include <memory>

#include "platform/posix/handle.h"

namespace platform {

class FileObject : public HandleObject {
 public:
  explicit FileObject(int fd) : HandleObject(HandleKind::kFile), fd_(fd) {}

  int fd() const { return fd_; }

  // ReadFile and WriteFile on the object: the whole call, last error and
  // all. Overlapped I/O is refused with ERROR_INVALID_PARAMETER.
  BOOL Read(void* buffer, DWORD size, DWORD* read, OVERLAPPED* overlapped);
  BOOL Write(const void* buffer, DWORD size, DWORD* written, OVERLAPPED* overlapped);

  BOOL Close() override;

 private:
  const int fd_;
};

// The file object behind `handle`, or null with ERROR_INVALID_HANDLE.
std::shared_ptr<FileObject> LookupFile(HANDLE handle);

}  // namespace platform

#endif  // PLATFORM_POSIX_FILE_OBJECT_H_
