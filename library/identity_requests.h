// The identity requests: each sends its call with the parameters the host
// gave, unread, and reads the agent's status and message into the record.
// Create autoreleases the request; the strings are kept as immutable copies,
// and a null one raises RZNullPtr.
#ifndef LIBRARY_IDENTITY_REQUESTS_H_
#define LIBRARY_IDENTITY_REQUESTS_H_

#include <cstdint>

#include "foundation/data/string.h"
#include "library/forwarding_request.h"
#include "library/new_status_request.h"

namespace kwex {
namespace hestal {
namespace library {

// "kwex.vuqconnect": "sessionid" = ClientId, "productcycleinfo" as an Int.
class VUQConnectRequest final : public QORNewStatusRequest {
 public:
  static VUQConnectRequest* Create(const rzfoundation::data::IRZString* serviceId,
                                   StatusData* record, std::int32_t productCycle);

  rzfoundation::ncomm::NCRequest* CreateRequest() override;

 private:
  VUQConnectRequest(const rzfoundation::data::IRZString* serviceId, StatusData* record,
                    std::int32_t productCycle);

  const std::int32_t productCycle_;
};

// "kwex.vuqdisconnect": "vuqref".
class VUQDisconnectRequest final : public QORForwardingRequest<1> {
 public:
  static VUQDisconnectRequest* Create(const rzfoundation::data::IRZString* serviceId,
                                      StatusData* record,
                                      const rzfoundation::data::IRZString* vuqRef);

  rzfoundation::ncomm::NCRequest* CreateRequest() override;

 private:
  using QORForwardingRequest::QORForwardingRequest;
};

// "kwex.vuqfetchaccesstoken": "vuqref", "clientid", "clientsecret",
// "useraccountguid", "serviceaccountguid", "vuqscope".
class VUQFetchAccessTokenRequest final : public QORForwardingRequest<6> {
 public:
  static VUQFetchAccessTokenRequest* Create(const rzfoundation::data::IRZString* serviceId,
                                            StatusData* record,
                                            const rzfoundation::data::IRZString* vuqRef,
                                            const rzfoundation::data::IRZString* clientId,
                                            const rzfoundation::data::IRZString* clientSecret,
                                            const rzfoundation::data::IRZString* userAccountGuid,
                                            const rzfoundation::data::IRZString* serviceAccountGuid,
                                            const rzfoundation::data::IRZString* vuqScope);

  rzfoundation::ncomm::NCRequest* CreateRequest() override;

 private:
  using QORForwardingRequest::QORForwardingRequest;
};

// "kwex.vuqfetchaccounts": "vuqref", "clientid".
class VUQFetchAccountsRequest final : public QORForwardingRequest<2> {
 public:
  static VUQFetchAccountsRequest* Create(const rzfoundation::data::IRZString* serviceId,
                                         StatusData* record,
                                         const rzfoundation::data::IRZString* vuqRef,
                                         const rzfoundation::data::IRZString* clientId);

  rzfoundation::ncomm::NCRequest* CreateRequest() override;

 private:
  using QORForwardingRequest::QORForwardingRequest;
};

// "kwex.vuqsetproxycredentials": "proxyusername", "proxypassword".
class VUQSetProxyCredentialsRequest final : public QORForwardingRequest<2> {
 public:
  static VUQSetProxyCredentialsRequest* Create(const rzfoundation::data::IRZString* serviceId,
                                               StatusData* record,
                                               const rzfoundation::data::IRZString* proxyUserName,
                                               const rzfoundation::data::IRZString* proxyPassword);

  rzfoundation::ncomm::NCRequest* CreateRequest() override;

 private:
  using QORForwardingRequest::QORForwardingRequest;
};

}  // namespace library
}  // namespace hestal
}  // namespace kwex

#endif  // LIBRARY_IDENTITY_REQUESTS_H_
