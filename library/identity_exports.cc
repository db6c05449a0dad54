// The five identity exports: one synchronous request each, answered in a
// StatusData.
#include <cstring>
#include <initializer_list>

#include "foundation/base/raise.h"
#include "foundation/data/string_factory.h"
#include "hestalclient.h"
#include "library/call_frame.h"

using kwex::hestal::library::Outcome;
using kwex::hestal::library::RunInCallFrame;

namespace {

// Decodes each UTF-8 argument; a NULL argument raises RZNullPtr.
void DecodeArguments(std::initializer_list<const char*> arguments) {
  for (const char* argument : arguments) rzfoundation::data::StringWithUTF8(argument);
}

[[noreturn]] void NotBuiltYet(const char* exportName) {
  rzfoundation::base::RaiseUnsupportedOperation("%s is not built yet", exportName);
}

template <class Work>
StatusData RunIdentityCall(Work&& work) {
  StatusData status;
  std::memset(&status, 0, sizeof status);
  if (RunInCallFrame([&] { work(status); }) != Outcome::kDone) status.error = 1;
  return status;
}

}  // namespace

extern "C" {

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

}  // extern "C"
