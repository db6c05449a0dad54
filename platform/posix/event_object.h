// The kernel object of an event, waitable as wait.h describes. Overlapped
// transfers reset and set the event of their record, and a wait for an event
// that a pending transfer will set moves the transfers on.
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

  // For a transfer of a record with this event, with the signal lock held:
  // its start while it is pending, which has the event's waiters move it
  // on, and its end, which sets the event.
  void StartTransfer();
  void EndTransfer();
  // In a forked child, for such a transfer that the child forgets: the
  // event is left as it is, for the transfer goes on in the parent.
  void ForgetTransfer();

 private:
  bool IsSignaled() const override { return signaled_; }
  void OnWaitSatisfied() override {
    if (!manualReset_) signaled_ = false;
  }
  bool AwaitsTransfers() const override { return transfers_ > 0; }

  // With lock() held.
  void SetLocked();

  const bool manualReset_;
  bool signaled_;      // guarded by lock()
  int transfers_ = 0;  // pending transfers of records with this event; guarded by lock()
};

// The event behind `handle`, or null with ERROR_INVALID_HANDLE.
std::shared_ptr<EventObject> LookupEvent(HANDLE handle);

}  // namespace platform

#endif  // PLATFORM_POSIX_EVENT_OBJECT_H_
