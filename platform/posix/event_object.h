// The kernel object of an event, waitable through the signal state of
// wait.h. Overlapped transfers reset and set the event of their record.
#ifndef PLATFORM_POSIX_EVENT_OBJECT_H_
#define PLATFORM_POSIX_EVENT_OBJECT_H_

#include <memory>

#include "platform/posix/wait.h"

namespace platform {

class EventObject : public Waitable {
 public:
  EventObject(bool manualReset, bool signaled)
      : Waitable(HandleKind::kEvent), manualReset_(manualReset), signaled_(signaled) {}

  bool IsSignaled() const override { return signaled_; }

  void OnWaitSatisfied() override {
    if (!manualReset_) signaled_ = false;
  }

  void Set();
  void Reset();

  // Both with the signal lock held; the caller wakes the waiters.
  void SetLocked() { signaled_ = true; }
  void ResetLocked() { signaled_ = false; }

 private:
  const bool manualReset_;
  bool signaled_;  // guarded by the signal lock
};

// The event behind `handle`, or null with ERROR_INVALID_HANDLE.
std::shared_ptr<EventObject> LookupEvent(HANDLE handle);

}  // namespace platform

#endif  // PLATFORM_POSIX_EVENT_OBJECT_H_
