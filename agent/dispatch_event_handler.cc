/*
 * Passes the call's event map to the shared EventQueues and reports, in the log and in the answer,
 * how many sessions received it.
 */
#include "agent/dispatch_event_handler.h"

#include "agent/call_params.h"
#include "foundation/data/format.h"
#include "foundation/data/literal.h"
#include "foundation/util/log.h"

namespace kwex {
namespace hestal {
namespace agent {

namespace data = rzfoundation::data;
namespace util = rzfoundation::util;

DispatchEventHandler* DispatchEventHandler::Create(EventQueues* queues) {
  return IRZType::AutoRelease(new DispatchEventHandler(queues));
}

DispatchEventHandler::DispatchEventHandler(EventQueues* queues)
    : queues_(rzfoundation::RetainRef(queues)) {}

data::IRZMap* DispatchEventHandler::Handle(const data::IRZMap* params, IProgressReporter&) {
  const std::int32_t sessions = queues_->Dispatch(RequiredMap(params, RZ_LITERAL("event")));
  util::LogAt(util::kLogInfo, "Event queued for %d sessions", sessions);
  // The status is 0 even when no session has polled yet; the message then reads "Queued for 0
  // sessions".
  return StatusResult(0, data::StringWithFormat("Queued for %d sessions", sessions));
}

}  // namespace agent
}  // namespace hestal
}  // namespace kwex
