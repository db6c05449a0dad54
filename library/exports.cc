// The sixteen exported functions.
#include <cstring>
#include <initializer_list>

#include "foundation/base/raise.h"
#include "foundation/data/string_factory.h"
#include "hestalclient.h"
#include "library/call_frame.h"
#include "library/host_memory.h"

namespace kwex {
namespace hestal {
namespace library {

namespace {

// Decodes each UTF-8 argument, as the work of every export does before it
// talks to the agent; a NULL argument raises RZNullPtr.
void DecodeArguments(std::initializer_list<const char*> arguments) {
  // Goes through the list front to back, so the first null in list order raises and those after it
  // are not looked at: with {etag, updateUrl, serviceId} all null, etag raises. The decoded
  // strings are dropped here; what the caller gets is the check.
  for (const char* argument : arguments) rzfoundation::data::StringWithUTF8(argument);
}

// The agent-facing work of the exports arrives with the protocol layer.
[[noreturn]] void NotBuiltYet(const char* exportName) {
  rzfoundation::base::RaiseUnsupportedOperation("%s is not built yet", exportName);
}

// Hands work a record by reference and returns it by value, so the host gets a StatusData even
// after a failure, with whatever work had written by then.
template <class Work>
StatusData RunIdentityCall(Work&& work) {
  StatusData status;
  // Zeroing comes before the work so that a call failing early returns a null message, which
  // FreeStatusData can take without freeing anything.
  std::memset(&status, 0, sizeof status);
  // Anything but kDone counts as a failure here, while the exports that fill a caller's record
  // react to kLibraryFailure alone.
  if (RunInCallFrame([&] { work(status); }) != Outcome::kDone) status.error = 1;
  return status;
}

}  // namespace

}  // namespace library
}  // namespace hestal
}  // namespace kwex

using kwex::hestal::library::DecodeArguments;
using kwex::hestal::library::FreeHostString;
using kwex::hestal::library::NotBuiltYet;
using kwex::hestal::library::Outcome;
using kwex::hestal::library::RunIdentityCall;
using kwex::hestal::library::RunInCallFrame;

extern "C" {

char* Invoke(const char* serviceId, const char* function, const char* request) {
  // Null is the failure value. The frame's outcome is not looked at, so the host learns of a
  // failure from the null pointer.
  char* response = nullptr;
  RunInCallFrame([&] {
    DecodeArguments({serviceId, function, request});
    NotBuiltYet("Invoke");
  });
  return response;
}

char* InvokeAsync(AsyncCallback callback, const char* serviceId, const char* function,
                  const char* request) {
  char* token = nullptr;
  RunInCallFrame([&] {
    // The callback is tested before the strings, so a null callback raises whatever the other
    // arguments hold.
    if (callback == nullptr) rzfoundation::base::RaiseNullPtr();
    DecodeArguments({serviceId, function, request});
    NotBuiltYet("InvokeAsync");
  });
  return token;
}

// The pointer cleared by FreeHostString is this function's own parameter; the host's variable
// keeps its old value.
void FreeBuffer(char* buffer) { FreeHostString(buffer); }

void Terminate(void) {
  RunInCallFrame([] { NotBuiltYet("Terminate"); });
}

void Terminate2(void) {
  RunInCallFrame([] { NotBuiltYet("Terminate2"); });
}

void RegisterForEvents(const char* serviceId, EventHandler* handler, StatusData* status) {
  const Outcome outcome = RunInCallFrame([&] {
    // The order of the tests matters: handler must be known to be non-null before its two fields
    // are read.
    if (handler == nullptr || handler->callback == nullptr || handler->handler == nullptr) {
      rzfoundation::base::RaiseNullPtr();
    }
    DecodeArguments({serviceId});
    NotBuiltYet("RegisterForEvents");
  });
  // A null status is accepted, and the failure is then not reported through it. Otherwise just
  // error is written; status and message keep what the caller put there.
  if (outcome == Outcome::kLibraryFailure && status != nullptr) status->error = 1;
}

void DispatchEvent(const char* serviceId, EventData* event, StatusData* status) {
  const Outcome outcome = RunInCallFrame([&] {
    // This must come before the decoding below, which reads event->type and event->appid.
    if (event == nullptr || status == nullptr) rzfoundation::base::RaiseNullPtr();
    DecodeArguments({serviceId, event->type, event->appid});
    NotBuiltYet("DispatchEvent");
  });
  // A null status raises inside the frame and still gets here, hence the second test before the
  // write.
  if (outcome == Outcome::kLibraryFailure && status != nullptr) status->error = 1;
}

void CheckForUpdates(const char* serviceId, const char* updateUrl, const char* etag,
                     UpdateExtensionsData* result) {
  const Outcome outcome = RunInCallFrame([&] {
    if (result == nullptr) rzfoundation::base::RaiseNullPtr();
    // Decoded from the last parameter to the first, so a null etag is met before a null serviceId.
    DecodeArguments({etag, updateUrl, serviceId});
    NotBuiltYet("CheckForUpdates");
  });
  // UpdateExtensionsData has no error field, so a failure inside the library is reported as status
  // 1.
  if (outcome == Outcome::kLibraryFailure && result != nullptr) result->status = 1;
}

StatusData VUQConnect(const char* serviceId, bool) {
  return RunIdentityCall([&](StatusData&) {
    DecodeArguments({serviceId});
    NotBuiltYet("VUQConnect");
  });
}

StatusData VUQDisconnect(const char* serviceId, const char* vuqRef) {
  return RunIdentityCall([&](StatusData&) {
    DecodeArguments({vuqRef, serviceId});
    NotBuiltYet("VUQDisconnect");
  });
}

StatusData VUQFetchAccessToken(const char* serviceId, const char* vuqRef, const char* clientId,
                               const char* clientSecret, const char* userAccountGuid,
                               const char* serviceAccountGuid, const char* vuqScope) {
  return RunIdentityCall([&](StatusData&) {
    DecodeArguments(
        {vuqScope, serviceAccountGuid, userAccountGuid, clientSecret, clientId, vuqRef, serviceId});
    NotBuiltYet("VUQFetchAccessToken");
  });
}

StatusData VUQFetchAccounts(const char* serviceId, const char* vuqRef, const char* clientId) {
  return RunIdentityCall([&](StatusData&) {
    DecodeArguments({clientId, vuqRef, serviceId});
    NotBuiltYet("VUQFetchAccounts");
  });
}

StatusData VUQSetProxyCredentials(const char* serviceId, const char* proxyUserName,
                                  const char* proxyPassword) {
  return RunIdentityCall([&](StatusData&) {
    DecodeArguments({proxyPassword, proxyUserName, serviceId});
    NotBuiltYet("VUQSetProxyCredentials");
  });
}

// Frees the five strings but not the record, which stays the caller's. Each pointer is cleared in
// the record itself, so a second call on the same record frees nothing.
void FreeEventData(EventData* event) {
  if (event == nullptr) return;
  FreeHostString(event->type);
  FreeHostString(event->appid);
  FreeHostString(event->extensionid);
  FreeHostString(event->data);
  FreeHostString(event->message);
}

// Takes the address of the host's copy of a returned record and frees its message; the two numbers
// stay readable.
void FreeStatusData(StatusData* status) {
  if (status != nullptr) FreeHostString(status->message);
}

void FreeUpdateExtensionsData(UpdateExtensionsData* data) {
  if (data == nullptr) return;
  FreeHostString(data->etag);
  FreeHostString(data->message);
}

}  // extern "C"
