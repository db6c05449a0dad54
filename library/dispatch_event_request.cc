/*
 * Turns a host event record into a nested parameter map and writes the agent's reply back into the
 * host's status record. Create checks the required fields, CreateRequest converts the C strings,
 * and HandleResult fills in the reply. Both records are held as bare pointers and used late, so
 * they and the event's strings must stay valid until Perform returns.
 */
#include "library/dispatch_event_request.h"

#include "foundation/data/checks.h"
#include "foundation/data/int_value.h"
#include "foundation/data/literal.h"
#include "foundation/data/map_factory.h"
#include "foundation/data/string_factory.h"
#include "foundation/ncomm/request.h"
#include "library/client_id.h"
#include "library/host_memory.h"
#include "library/result_values.h"

namespace kwex {
namespace hestal {
namespace library {

namespace data = rzfoundation::data;
namespace ncomm = rzfoundation::ncomm;

namespace {

// The "scope" the agent receives: the record's is never sent.
constexpr std::int32_t kScope = 0;
// Room to spare: at most six entries go in.
constexpr std::int32_t kEventCapacity = 10;

}  // namespace

DispatchEventRequest* DispatchEventRequest::Create(const data::IRZString* serviceId,
                                                   const EventData* event, StatusData* status) {
  // Before any service is sought, so that a record without its required
  // strings never starts the agent.
  data::CheckNotNull(event);
  // The record itself is checked first, because these two lines read through it.
  data::CheckNotNull(event->type);
  data::CheckNotNull(event->appid);
  data::CheckNotNull(status);
  return AutoRelease(new DispatchEventRequest(serviceId, event, status));
}

DispatchEventRequest::DispatchEventRequest(const data::IRZString* serviceId, const EventData* event,
                                           StatusData* status)
    : QORRequest(RZ_LITERAL("kwex.dispatchevent"), serviceId), event_(event), status_(status) {}

ncomm::NCRequest* DispatchEventRequest::CreateRequest() {
  data::IRZMutableMap* event = data::MutableMapWithCapacity(kEventCapacity);
  event->Put(RZ_LITERAL("type"), data::StringWithUTF8(event_->type))
      ->Put(RZ_LITERAL("scope"), data::Int::CreateAutoreleased(kScope))
      ->Put(RZ_LITERAL("appid"), data::StringWithUTF8(event_->appid));
  // An absent optional string leaves its key out instead of sending a null or empty value.
  if (event_->extensionid != nullptr) {
    event->Put(RZ_LITERAL("extensionid"), data::StringWithUTF8(event_->extensionid));
  }
  if (event_->data != nullptr) event->Put(RZ_LITERAL("data"), data::StringWithUTF8(event_->data));
  // The cast only satisfies Put's parameter type; the shared identifier must not be changed
  // through this map.
  event->Put(RZ_LITERAL("sessionid"), const_cast<data::IRZString*>(ClientId()));

  ncomm::NCRequest* request = QORRequest::CreateRequest();
  request->GetParams()->Put(RZ_LITERAL("event"), event);
  return request;
}

void DispatchEventRequest::HandleResult(const data::IRZMap* results) {
  data::IRZNumber* status = StatusResult(results);
  data::IRZString* message = ResultValue<data::IRZString>(results, RZ_LITERAL("message"));
  // Written only after both lookups, so a failure there leaves the record untouched.
  status_->status = RequiredStatus(status);
  // Without a message in the reply the host's earlier value stays, where an update check would
  // write NULL.
  if (message != nullptr) status_->message = CopyToHost(message);
}

}  // namespace library
}  // namespace hestal
}  // namespace kwex
