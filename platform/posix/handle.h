// Kernel objects behind HANDLE values. Each kind of object derives from
// HandleObject; the handle table maps handle values to shared references, so
// an object stays alive while a call that looked it up still uses it, even
// when another thread closes the handle meanwhile. One object may stand
// behind several handles (DuplicateHandle); it is closed with the last.
#ifndef PLATFORM_POSIX_HANDLE_H_
#define PLATFORM_POSIX_HANDLE_H_

#include <memory>

#include "platform/posix/win32_api.h"

namespace platform {

enum class HandleKind { kEvent, kThread, kFile };

class HandleObject {
 public:
  explicit HandleObject(HandleKind kind) : kind_(kind) {}
  virtual ~HandleObject() = default;

  HandleObject(const HandleObject&) = delete;
  HandleObject& operator=(const HandleObject&) = delete;

  HandleKind kind() const { return kind_; }

  // Called once, by CloseHandle, after the last handle value was withdrawn.
  // Returns FALSE with the last error set when the close fails.
  virtual BOOL Close() = 0;

 private:
  friend class HandleTable;

  const HandleKind kind_;
  int handles_ = 0;  // guarded by the handle table
};

// A new handle value for `object`, or NULL with ERROR_NOT_ENOUGH_MEMORY.
HANDLE InsertHandle(std::shared_ptr<HandleObject> object);

// The object behind `handle` when it is of `kind`; otherwise null with
// ERROR_INVALID_HANDLE.
std::shared_ptr<HandleObject> LookupHandle(HANDLE handle, HandleKind kind);

// The object behind `handle`, of any kind; otherwise null with
// ERROR_INVALID_HANDLE.
std::shared_ptr<HandleObject> LookupHandle(HANDLE handle);

// The object behind `handle`, or null; the last error stays as it is.
std::shared_ptr<HandleObject> FindHandle(HANDLE handle);

// Only from a fork handler, which holds the handle table's lock
// (layer_locks.h): calls `visit` for the object behind each handle value,
// once per value.
void VisitHandleObjectsWhileForking(void (*visit)(HandleObject* object));

}  // namespace platform

#endif  // PLATFORM_POSIX_HANDLE_H_
