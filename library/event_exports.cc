// RegisterForEvents, DispatchEvent, CheckForUpdates and Terminate2: the
// exports of the connection manager's control service.
#include <initializer_list>

#include "foundation/base/raise.h"
#include "foundation/data/string_factory.h"
#include "hestalclient.h"
#include "library/call_frame.h"

namespace {

// Decodes each UTF-8 argument; a NULL argument raises RZNullPtr.
void DecodeArguments(std::initializer_list<const char*> arguments) {
  for (const char* argument : arguments) rzfoundation::data::StringWithUTF8(argument);
}

[[noreturn]] void NotBuiltYet(const char* exportName) {
  rzfoundation::base::RaiseUnsupportedOperation("%s is not built yet", exportName);
}

}  // namespace

using kwex::hestal::library::Outcome;
using kwex::hestal::library::RunInCallFrame;

extern "C" {

void RegisterForEvents(const char* serviceId, EventHandler* handler, StatusData* status) {
  const Outcome outcome = RunInCallFrame([&] {
    if (handler == nullptr || handler->callback == nullptr || handler->handler == nullptr) {
      rzfoundation::base::RaiseNullPtr();
    }
    DecodeArguments({serviceId});
    NotBuiltYet("RegisterForEvents");
  });
  if (outcome == Outcome::kLibraryFailure && status != nullptr) status->error = 1;
}

void DispatchEvent(const char* serviceId, EventData* event, StatusData* status) {
  const Outcome outcome = RunInCallFrame([&] {
    if (event == nullptr || status == nullptr) rzfoundation::base::RaiseNullPtr();
    DecodeArguments({serviceId, event->type, event->appid});
    NotBuiltYet("DispatchEvent");
  });
  if (outcome == Outcome::kLibraryFailure && status != nullptr) status->error = 1;
}

void CheckForUpdates(const char* serviceId, const char* updateUrl, const char* etag,
                     UpdateExtensionsData* result) {
  const Outcome outcome = RunInCallFrame([&] {
    if (result == nullptr) rzfoundation::base::RaiseNullPtr();
    DecodeArguments({etag, updateUrl, serviceId});
    NotBuiltYet("CheckForUpdates");
  });
  if (outcome == Outcome::kLibraryFailure && result != nullptr) result->status = 1;
}

}  // extern "C"
