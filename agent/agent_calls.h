// The calls the agent answers, on either of its pipes.
#ifndef AGENT_AGENT_CALLS_H_
#define AGENT_AGENT_CALLS_H_

#include "agent/call_dispatcher.h"
#include "agent/connection_tracker.h"
#include "agent/control_handlers.h"
#include "agent/event_queues.h"

namespace kwex {
namespace hestal {
namespace agent {

// A dispatcher with every call, autoreleased: "qor.invoke" with the sample
// services, the event calls on queues with polls held for holdSeconds, the
// update check, the identity calls on a store of their own,
// "qor_start_jvm", and the agent's own calls (control_handlers.h) on
// tracker and queues, which stop server (borrowed).
CallDispatcher* CreateAgentCalls(EventQueues* queues, double holdSeconds,
                                 ConnectionTracker* tracker, IStoppable* server);

}  // namespace agent
}  // namespace hestal
}  // namespace kwex

#endif  // AGENT_AGENT_CALLS_H_
