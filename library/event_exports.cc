// RegisterForEvents, DispatchEvent and CheckForUpdates: the event and update
// exports on the connection manager's control service.
#include "foundation/base/raise.h"
#include "foundation/data/string_factory.h"
#include "hestalclient.h"
#include "library/call_frame.h"
#include "library/check_for_updates_request.h"
#include "library/dispatch_event_request.h"
#include "library/register_for_events_request.h"

using kwex::hestal::library::CheckForUpdatesRequest;
using kwex::hestal::library::DispatchEventRequest;
using kwex::hestal::library::Outcome;
using kwex::hestal::library::RegisterForEventsRequest;
using kwex::hestal::library::RunInCallFrame;
using rzfoundation::data::IRZString;
using rzfoundation::data::StringWithUTF8;

extern "C" {

void RegisterForEvents(const char* serviceId, EventHandler* handler, StatusData* status) {
  const Outcome outcome = RunInCallFrame([&] {
    // A callback the event thread could not call is refused with the rest.
    if (handler == nullptr || handler->callback == nullptr) rzfoundation::base::RaiseNullPtr();
    // Only the two values inside the handler record are passed on, not the record's address.
    RegisterForEventsRequest::Create(StringWithUTF8(serviceId), handler->callback, handler->handler)
        ->Perform();
  });
  // Only a library exception marks the record; on success or any other failure the host's value
  // stays.
  if (outcome == Outcome::kLibraryFailure && status != nullptr) status->error = 1;
}

void DispatchEvent(const char* serviceId, EventData* event, StatusData* status) {
  const Outcome outcome = RunInCallFrame(
      [&] { DispatchEventRequest::Create(StringWithUTF8(serviceId), event, status)->Perform(); });
  // A null status is itself one of the failures that lead here, so it has to be tested again; the
  // log is then the only report.
  if (outcome == Outcome::kLibraryFailure && status != nullptr) status->error = 1;
}

void CheckForUpdates(const char* serviceId, const char* updateUrl, const char* etag,
                     UpdateExtensionsData* result) {
  const Outcome outcome = RunInCallFrame([&] {
    // The conversions run inside the frame, so whatever they raise is caught there. Separate
    // statements fix their order, which C++ leaves open for the arguments of one call.
    const IRZString* etagText = StringWithUTF8(etag);
    const IRZString* updateUrlText = StringWithUTF8(updateUrl);
    const IRZString* serviceIdText = StringWithUTF8(serviceId);
    CheckForUpdatesRequest::Create(serviceIdText, updateUrlText, etagText, result)->Perform();
  });
  // This record reports failure through status itself, so 1 replaces a status HandleResult had
  // already written, for instance when copying a string raised afterwards.
  if (outcome == Outcome::kLibraryFailure && result != nullptr) result->status = 1;
}

}  // extern "C"
