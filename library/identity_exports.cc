// The five identity exports: one synchronous request each, answered in a
// StatusData. Arguments are decoded from the last to the first.
#include <cstring>

#include "foundation/data/string_factory.h"
#include "hestalclient.h"
#include "library/call_frame.h"
#include "library/identity_requests.h"

namespace data = rzfoundation::data;
using kwex::hestal::library::Outcome;
using kwex::hestal::library::RunInCallFrame;
using kwex::hestal::library::VUQConnectRequest;
using kwex::hestal::library::VUQDisconnectRequest;
using kwex::hestal::library::VUQFetchAccessTokenRequest;
using kwex::hestal::library::VUQFetchAccountsRequest;
using kwex::hestal::library::VUQSetProxyCredentialsRequest;

namespace {

// Runs work on a zeroed record and returns it, with error set when the work
// failed.
template <class Work>
StatusData RunIdentityCall(Work&& work) {
  // The record lives here and the request writes into it through a pointer, so the request must be
  // done with it before this function returns.
  StatusData status;
  std::memset(&status, 0, sizeof status);
  // Sets error on top of whatever the request had already stored; status and message are not
  // reset.
  if (RunInCallFrame([&] { work(&status); }) != Outcome::kDone) status.error = 1;
  return status;
}

// A null argument raises here, inside the call frame, so it ends up as error 1 in the returned
// record.
data::IRZString* Text(const char* argument) { return data::StringWithUTF8(argument); }

}  // namespace

extern "C" {

// The flag is inverted on its way out: true sends product cycle 0, false sends 1.
StatusData VUQConnect(const char* serviceId, bool flag) {
  return RunIdentityCall([&](StatusData* status) {
    // The agent is told the product cycle, the opposite of the host's flag.
    VUQConnectRequest::Create(Text(serviceId), status, flag ? 0 : 1)->Perform();
  });
}

StatusData VUQDisconnect(const char* serviceId, const char* vuqRef) {
  return RunIdentityCall([&](StatusData* status) {
    // Decoded in a statement of its own because C++ does not fix the order in which the arguments
    // of one call are evaluated. Written inline, serviceId might be decoded first.
    data::IRZString* reference = Text(vuqRef);
    VUQDisconnectRequest::Create(Text(serviceId), status, reference)->Perform();
  });
}

StatusData VUQFetchAccessToken(const char* serviceId, const char* vuqRef, const char* clientId,
                               const char* clientSecret, const char* userAccountGuid,
                               const char* serviceAccountGuid, const char* vuqScope) {
  return RunIdentityCall([&](StatusData* status) {
    // The locals run in reverse parameter order, from vuqScope down to vuqRef, with serviceId
    // decoded last in the call. Create takes them in forward order again, so keep the two
    // sequences apart when adding a parameter.
    data::IRZString* scope = Text(vuqScope);
    data::IRZString* serviceAccount = Text(serviceAccountGuid);
    data::IRZString* userAccount = Text(userAccountGuid);
    data::IRZString* secret = Text(clientSecret);
    data::IRZString* client = Text(clientId);
    data::IRZString* reference = Text(vuqRef);
    VUQFetchAccessTokenRequest::Create(Text(serviceId), status, reference, client, secret,
                                       userAccount, serviceAccount, scope)
        ->Perform();
  });
}

StatusData VUQFetchAccounts(const char* serviceId, const char* vuqRef, const char* clientId) {
  return RunIdentityCall([&](StatusData* status) {
    // With both clientId and vuqRef null, clientId is the one that raises.
    data::IRZString* client = Text(clientId);
    data::IRZString* reference = Text(vuqRef);
    VUQFetchAccountsRequest::Create(Text(serviceId), status, reference, client)->Perform();
  });
}

StatusData VUQSetProxyCredentials(const char* serviceId, const char* proxyUserName,
                                  const char* proxyPassword) {
  return RunIdentityCall([&](StatusData* status) {
    // The password is decoded first but passed last; both are plain string pointers, so the
    // compiler would not notice a swap.
    data::IRZString* password = Text(proxyPassword);
    data::IRZString* userName = Text(proxyUserName);
    VUQSetProxyCredentialsRequest::Create(Text(serviceId), status, userName, password)->Perform();
  });
}

}  // extern "C"
