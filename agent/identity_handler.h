// IdentityHandler: the five identity calls on the agent's IdentityStore,
// each answering {"status", "message"}:
//   "kwex.vuqconnect"             status 0, the new reference as message
//   "kwex.vuqdisconnect"          of "vuqref"
//   "kwex.vuqfetchaccesstoken"    status 0, the token as message
//   "kwex.vuqfetchaccounts"       status 0, the accounts joined by commas
//   "kwex.vuqsetproxycredentials" status 0
// A reference the store does not know is answered with kUnknownReference.
#ifndef AGENT_IDENTITY_HANDLER_H_
#define AGENT_IDENTITY_HANDLER_H_

#include <cstdint>

#include "agent/call_handler.h"
#include "agent/identity_store.h"
#include "foundation/base/ref.h"

namespace kwex {
namespace hestal {
namespace agent {

class IdentityHandler final : public ICallHandler {
 public:
  enum class Operation {
    kConnect,
    kDisconnect,
    kFetchAccessToken,
    kFetchAccounts,
    kSetProxyCredentials,
  };

  // The status of an answer about a reference the store does not know.
  static constexpr std::int32_t kUnknownReference = 1;

  // Autoreleased.
  static IdentityHandler* Create(IdentityStore* store, Operation operation);

  rzfoundation::data::IRZMap* Handle(const rzfoundation::data::IRZMap* params,
                                     IProgressReporter& progress) override;

 private:
  IdentityHandler(IdentityStore* store, Operation operation);

  rzfoundation::data::IRZMap* Connect(const rzfoundation::data::IRZMap* params);
  rzfoundation::data::IRZMap* Disconnect(const rzfoundation::data::IRZMap* params);
  rzfoundation::data::IRZMap* FetchAccessToken(const rzfoundation::data::IRZMap* params);
  rzfoundation::data::IRZMap* FetchAccounts(const rzfoundation::data::IRZMap* params);
  rzfoundation::data::IRZMap* SetProxyCredentials(const rzfoundation::data::IRZMap* params);

  const rzfoundation::RZRef<IdentityStore> store_;
  const Operation operation_;
};

}  // namespace agent
}  // namespace hestal
}  // namespace kwex

#endif  // AGENT_IDENTITY_HANDLER_H_
