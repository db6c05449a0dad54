// The kernel object of an event, waitable as wait.h describes.
#ifndef PLATFORM_POSIX_EVENT_OBJECT_H_
#define PLATFORM_POSIX_EVENT_OBJECT_H_

#include <memory>

#include "platform/posix/wait.h"

namespace platform {

class EventObject : public Waitable {
 public:
  EventObject(bool manualReset, bool signaled)
      : Waitable(HandleKind::kEvent), manualReset_(manualReset), signaled_(signaled) {}

  void Set();
  void Reset();

 private:
  bool IsSignaled() const override { return signaled_; }
  void OnWaitSatisfied() override {
    if (!manualReset_) signaled_ = false;
  }

  const bool manualReset_;
  bool signaled_;  // guarded by lock()
};

// The event behind `handle`, or null with ERROR_INVALID_HANDLE.
std::shared_ptr<EventObject> LookupEvent(HANDLE handle);

}  // namespace platform

#endif  // PLATFORM_POSIX_EVENT_OBJECT_H_
