#include "platform/posix/handle.h"

#include <stdint.h>

#include <mutex>
#include <new>
#include <utility>
#include <vector>

#include "platform/posix/layer_locks.h"

namespace platform {
namespace {

// Handle values are multiples of four, as on Windows, where the two low bits
// are free for the caller's tags and ignored; slot i holds the object of
// handle value 4 * (i + 1).
constexpr uintptr_t kHandleStep = 4;

}  // namespace

class HandleTable {
 public:
  HANDLE Insert(std::shared_ptr<HandleObject> object) {
    std::lock_guard<std::mutex> lock(mutex_);
    HandleObject* inserted = object.get();
    size_t slot;
    if (free_slots_.empty()) {
      slot = slots_.size();
      // Room for every slot to come back, so that Remove cannot fail.
      free_slots_.reserve(slot + 1);
      slots_.push_back(std::move(object));
    } else {
      slot = free_slots_.back();
      free_slots_.pop_back();
      slots_[slot] = std::move(object);
    }
    ++inserted->handles_;
    return reinterpret_cast<HANDLE>((slot + 1) * kHandleStep);
  }

  std::shared_ptr<HandleObject> Find(HANDLE handle) {
    std::lock_guard<std::mutex> lock(mutex_);
    size_t slot;
    if (!SlotOf(handle, &slot)) return nullptr;
    return slots_[slot];
  }

  // The object of the withdrawn handle when it was the object's last one,
  // else null; `found` tells whether the handle existed.
  std::shared_ptr<HandleObject> Remove(HANDLE handle, bool* found) {
    std::lock_guard<std::mutex> lock(mutex_);
    size_t slot;
    *found = SlotOf(handle, &slot);
    if (!*found) return nullptr;
    free_slots_.push_back(slot);
    std::shared_ptr<HandleObject> object = std::move(slots_[slot]);
    if (--object->handles_ != 0) return nullptr;
    return object;
  }

  std::mutex& mutex() { return mutex_; }

  // With mutex_ held by the caller.
  void VisitHeld(void (*visit)(HandleObject* object)) {
    for (const std::shared_ptr<HandleObject>& object : slots_) {
      if (object != nullptr) visit(object.get());
    }
  }

 private:
  bool SlotOf(HANDLE handle, size_t* slot) const {
    uintptr_t value = reinterpret_cast<uintptr_t>(handle) / kHandleStep;
    if (value == 0) return false;
    *slot = value - 1;
    return *slot < slots_.size() && slots_[*slot] != nullptr;
  }

  std::mutex mutex_;
  std::vector<std::shared_ptr<HandleObject>> slots_;
  std::vector<size_t> free_slots_;
};

namespace {

HandleTable& Handles() {
  static HandleTable* table = new HandleTable;  // outlives every thread
  return *table;
}

}  // namespace

std::mutex& HandleTableMutex() { return Handles().mutex(); }

void VisitHandleObjectsWhileForking(void (*visit)(HandleObject* object)) {
  Handles().VisitHeld(visit);
}

HANDLE InsertHandle(std::shared_ptr<HandleObject> object) {
  try {
    return Handles().Insert(std::move(object));
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
}

std::shared_ptr<HandleObject> LookupHandle(HANDLE handle, HandleKind kind) {
  std::shared_ptr<HandleObject> object = LookupHandle(handle);
  if (object != nullptr && object->kind() != kind) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return object;
}

std::shared_ptr<HandleObject> LookupHandle(HANDLE handle) {
  std::shared_ptr<HandleObject> object = FindHandle(handle);
  if (object == nullptr) SetLastError(ERROR_INVALID_HANDLE);
  return object;
}

std::shared_ptr<HandleObject> FindHandle(HANDLE handle) { return Handles().Find(handle); }

}  // namespace platform

BOOL WINAPI CloseHandle(HANDLE handle) {
  if (handle == GetCurrentProcess() || handle == GetCurrentThread()) return TRUE;
  bool found;
  std::shared_ptr<platform::HandleObject> last = platform::Handles().Remove(handle, &found);
  if (!found) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return last == nullptr ? TRUE : last->Close();
}
