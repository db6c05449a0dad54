#include "agent/wait_for_event_handler.h"

#include "agent/call_params.h"
#include "foundation/data/literal.h"
#include "foundation/util/log.h"
#include "foundation/util/log_safe_text.h"

namespace kwex {
namespace hestal {
namespace agent {

namespace data = rzfoundation::data;
namespace util = rzfoundation::util;

WaitForEventHandler* WaitForEventHandler::Create(EventQueues* queues, double holdSeconds) {
  return IRZType::AutoRelease(new WaitForEventHandler(queues, holdSeconds));
}

WaitForEventHandler::WaitForEventHandler(EventQueues* queues, double holdSeconds)
    : queues_(rzfoundation::RetainRef(queues)), holdSeconds_(holdSeconds) {}

data::IRZMap* WaitForEventHandler::Handle(const data::IRZMap* params, IProgressReporter&) {
  data::IRZString* session = RequiredString(params, RZ_LITERAL("sessionid"));
  data::IRZList* events = queues_->Poll(session, holdSeconds_);
  if (events == nullptr) return StatusResult(0, nullptr);
  util::LogAt(util::kLogDebug, "%d events for session %@", events->GetCount(),
              util::LogSafeText(session));
  data::IRZMutableMap* results = StatusResult(0, RZ_LITERAL("ok"));
  results->Put(RZ_LITERAL("event"), events);
  return results;
}

}  // namespace agent
}  // namespace hestal
}  // namespace kwex
