/*
 * Turns each identity call into an agent request with a fixed call name and fixed parameter keys.
 * Create binds the call name, the service id and the host's record; CreateRequest later adds the
 * parameters to the base status request. The connect request fills in its own two values, while
 * the others hand their strings to QORForwardingRequest and supply just the keys. The strings
 * given in Create and the keys given in CreateRequest must therefore stay in the same order.
 */
#include "library/identity_requests.h"

#include "foundation/data/int_value.h"
#include "foundation/data/literal.h"
#include "foundation/data/mutable_map.h"
#include "foundation/ncomm/request.h"
#include "library/client_id.h"

namespace kwex {
namespace hestal {
namespace library {

namespace data = rzfoundation::data;
namespace ncomm = rzfoundation::ncomm;

VUQConnectRequest* VUQConnectRequest::Create(const data::IRZString* serviceId, StatusData* record,
                                             std::int32_t productCycle) {
  // The caller gets an autoreleased object and must not release it; one that outlives the current
  // pool needs a Retain.
  return AutoRelease(new VUQConnectRequest(serviceId, record, productCycle));
}

VUQConnectRequest::VUQConnectRequest(const data::IRZString* serviceId, StatusData* record,
                                     std::int32_t productCycle)
    : QORNewStatusRequest(RZ_LITERAL("kwex.vuqconnect"), serviceId, record),
      productCycle_(productCycle) {}

ncomm::NCRequest* VUQConnectRequest::CreateRequest() {
  // The qualified call runs the base version, as a plain one would recurse into this override. The
  // parameters are then added to the map it set up.
  ncomm::NCRequest* request = QORNewStatusRequest::CreateRequest();
  // Put takes non-const values, hence the cast on the client id. The product cycle travels as an
  // Int object, not as text.
  request->GetParams()
      ->Put(RZ_LITERAL("sessionid"), const_cast<data::IRZString*>(ClientId()))
      ->Put(RZ_LITERAL("productcycleinfo"), data::Int::CreateAutoreleased(productCycle_));
  return request;
}

VUQDisconnectRequest* VUQDisconnectRequest::Create(const data::IRZString* serviceId,
                                                   StatusData* record,
                                                   const data::IRZString* vuqRef) {
  // The braces build the one-element array the base class expects; a second string would not
  // compile.
  return AutoRelease(
      new VUQDisconnectRequest(RZ_LITERAL("kwex.vuqdisconnect"), serviceId, record, {vuqRef}));
}

ncomm::NCRequest* VUQDisconnectRequest::CreateRequest() {
  return CreateRequestWith({RZ_LITERAL("vuqref")});
}

VUQFetchAccessTokenRequest* VUQFetchAccessTokenRequest::Create(
    const data::IRZString* serviceId, StatusData* record, const data::IRZString* vuqRef,
    const data::IRZString* clientId, const data::IRZString* clientSecret,
    const data::IRZString* userAccountGuid, const data::IRZString* serviceAccountGuid,
    const data::IRZString* vuqScope) {
  // This order differs from the decoding order in the export and must match the six keys in
  // CreateRequest below.
  return AutoRelease(new VUQFetchAccessTokenRequest(
      RZ_LITERAL("kwex.vuqfetchaccesstoken"), serviceId, record,
      {vuqRef, clientId, clientSecret, userAccountGuid, serviceAccountGuid, vuqScope}));
}

ncomm::NCRequest* VUQFetchAccessTokenRequest::CreateRequest() {
  // Matched by position with the strings from Create: index 0 is vuqRef, index 5 is vuqScope.
  // Leaving a key out still compiles and makes the last one null.
  return CreateRequestWith({RZ_LITERAL("vuqref"), RZ_LITERAL("clientid"),
                            RZ_LITERAL("clientsecret"), RZ_LITERAL("useraccountguid"),
                            RZ_LITERAL("serviceaccountguid"), RZ_LITERAL("vuqscope")});
}

VUQFetchAccountsRequest* VUQFetchAccountsRequest::Create(const data::IRZString* serviceId,
                                                         StatusData* record,
                                                         const data::IRZString* vuqRef,
                                                         const data::IRZString* clientId) {
  // vuqRef comes before clientId, as in the keys below.
  return AutoRelease(new VUQFetchAccountsRequest(RZ_LITERAL("kwex.vuqfetchaccounts"), serviceId,
                                                 record, {vuqRef, clientId}));
}

ncomm::NCRequest* VUQFetchAccountsRequest::CreateRequest() {
  return CreateRequestWith({RZ_LITERAL("vuqref"), RZ_LITERAL("clientid")});
}

VUQSetProxyCredentialsRequest* VUQSetProxyCredentialsRequest::Create(
    const data::IRZString* serviceId, StatusData* record, const data::IRZString* proxyUserName,
    const data::IRZString* proxyPassword) {
  // User name first, then password. Swapping them here without swapping the keys would send each
  // under the other's name.
  return AutoRelease(new VUQSetProxyCredentialsRequest(RZ_LITERAL("kwex.vuqsetproxycredentials"),
                                                       serviceId, record,
                                                       {proxyUserName, proxyPassword}));
}

ncomm::NCRequest* VUQSetProxyCredentialsRequest::CreateRequest() {
  return CreateRequestWith({RZ_LITERAL("proxyusername"), RZ_LITERAL("proxypassword")});
}

}  // namespace library
}  // namespace hestal
}  // namespace kwex
