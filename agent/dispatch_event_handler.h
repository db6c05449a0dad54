// DispatchEventHandler: "kwex.dispatchevent" queues the map "event" for
// every session that has polled, the sender's own included, and answers
// {"status": 0, "message": "Queued for N sessions"}.
#ifndef AGENT_DISPATCH_EVENT_HANDLER_H_
#define AGENT_DISPATCH_EVENT_HANDLER_H_

#include "agent/call_handler.h"
#include "agent/event_queues.h"
#include "foundation/base/ref.h"

namespace kwex {
namespace hestal {
namespace agent {

class DispatchEventHandler final : public ICallHandler {
 public:
  // Autoreleased.
  static DispatchEventHandler* Create(EventQueues* queues);

  rzfoundation::data::IRZMap* Handle(const rzfoundation::data::IRZMap* params,
                                     IProgressReporter& progress) override;

 private:
  explicit DispatchEventHandler(EventQueues* queues);

  const rzfoundation::RZRef<EventQueues> queues_;
};

}  // namespace agent
}  // namespace hestal
}  // namespace kwex

#endif  // AGENT_DISPATCH_EVENT_HANDLER_H_
