// Kernel objects behind HANDLE values. Each kind of object derives from
// HandleObject; the handle table maps handle values to shared references, so
// an object stays alive while a call that looked it up still uses it, even
// when another thread closes the handle meanwhile.
#ifndef PLATFORM_POSIX_HANDLE_H_
#define PLATFORM_POSIX_HANDLE_H_

#include <memory>

#include "platform/posix/win32_api.h"

namespace platform {

enum class HandleKind { kEvent, kThread, kPipe };

class HandleObject {
 public:
  explicit HandleObject(HandleKind kind) : kind_(kind) {}
  virtual ~HandleObject() = default;

  HandleObject(const HandleObject&) = delete;
  HandleObject& operator=(const HandleObject&) = delete;

  HandleKind kind() const { return kind_; }

  // Called once, by CloseHandle, after the handle value was withdrawn.
  // Returns FALSE with the last error set when the close fails.
  virtual BOOL Close() = 0;

 private:
  const HandleKind kind_;
};

// A new handle value for `object`, or NULL with ERROR_NOT_ENOUGH_MEMORY.
HANDLE InsertHandle(std::shared_ptr<HandleObject> object);

// The object behind `handle` when it is of `kind`; otherwise null with
// ERROR_INVALID_HANDLE.
std::shared_ptr<HandleObject> LookupHandle(HANDLE handle, HandleKind kind);

}  // namespace platform

#endif  // PLATFORM_POSIX_HANDLE_H_
