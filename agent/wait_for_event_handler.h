// WaitForEventHandler: the long poll "kwex.waitforevent" of the session
// "sessionid". It answers {"status": 0, "message": "ok", "event": [maps]} as
// soon as events are queued for the session, or {"status": 0} when the hold
// time passes without one.
#ifndef AGENT_WAIT_FOR_EVENT_HANDLER_H_
#define AGENT_WAIT_FOR_EVENT_HANDLER_H_

#include "agent/call_handler.h"
#include "agent/event_queues.h"
#include "foundation/base/ref.h"

namespace kwex {
namespace hestal {
namespace agent {

class WaitForEventHandler final : public ICallHandler {
 public:
  // Autoreleased. holdSeconds: 0 holds a poll until an event comes.
  static WaitForEventHandler* Create(EventQueues* queues, double holdSeconds);

  rzfoundation::data::IRZMap* Handle(const rzfoundation::data::IRZMap* params,
                                     IProgressReporter& progress) override;

 private:
  WaitForEventHandler(EventQueues* queues, double holdSeconds);

  const rzfoundation::RZRef<EventQueues> queues_;
  const double holdSeconds_;
};

}  // namespace agent
}  // namespace hestal
}  // namespace kwex

#endif  // AGENT_WAIT_FOR_EVENT_HANDLER_H_
