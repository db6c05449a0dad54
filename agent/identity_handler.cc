#include "agent/identity_handler.h"

#include "agent/call_params.h"
#include "foundation/data/literal.h"
#include "foundation/util/log.h"
#include "foundation/util/log_safe_text.h"

namespace kwex {
namespace hestal {
namespace agent {

namespace data = rzfoundation::data;
namespace util = rzfoundation::util;

namespace {

data::IRZMap* UnknownReference(const data::IRZString* reference) {
  util::LogAt(util::kLogWarn, "Unknown identity reference %@", util::LogSafeText(reference));
  return StatusResult(IdentityHandler::kUnknownReference, RZ_LITERAL("Unknown reference"));
}

data::IRZString* Reference(const data::IRZMap* params) {
  return RequiredString(params, RZ_LITERAL("vuqref"));
}

}  // namespace

IdentityHandler* IdentityHandler::Create(IdentityStore* store, Operation operation) {
  return IRZType::AutoRelease(new IdentityHandler(store, operation));
}

IdentityHandler::IdentityHandler(IdentityStore* store, Operation operation)
    : store_(rzfoundation::RetainRef(store)), operation_(operation) {}

data::IRZMap* IdentityHandler::Handle(const data::IRZMap* params, IProgressReporter&) {
  switch (operation_) {
    case Operation::kConnect:
      return Connect(params);
    case Operation::kDisconnect:
      return Disconnect(params);
    case Operation::kFetchAccessToken:
      return FetchAccessToken(params);
    case Operation::kFetchAccounts:
      return FetchAccounts(params);
    case Operation::kSetProxyCredentials:
      return SetProxyCredentials(params);
  }
  // Not reached for the listed operations, each of which returns from the switch. There is no
  // default case, so a new operation needs its own case or it ends up here.
  return nullptr;
}

data::IRZMap* IdentityHandler::Connect(const data::IRZMap* params) {
  data::IRZString* session = RequiredString(params, RZ_LITERAL("sessionid"));
  const std::int32_t productCycle =
      RequiredNumber(params, RZ_LITERAL("productcycleinfo"))->IntValue();
  data::IRZString* reference = store_->Connect();
  util::LogAt(util::kLogInfo, "Identity connection %@ for session %@ (product cycle %d)", reference,
              util::LogSafeText(session), productCycle);
  return StatusResult(0, reference);
}

data::IRZMap* IdentityHandler::Disconnect(const data::IRZMap* params) {
  data::IRZString* reference = Reference(params);
  if (!store_->Disconnect(reference)) return UnknownReference(reference);
  util::LogAt(util::kLogInfo, "Identity connection %@ closed", reference);
  return StatusResult(0, RZ_LITERAL("Disconnected"));
}

data::IRZMap* IdentityHandler::FetchAccessToken(const data::IRZMap* params) {
  data::IRZString* reference = Reference(params);
  data::IRZString* clientId = RequiredString(params, RZ_LITERAL("clientid"));
  data::IRZString* clientSecret = RequiredString(params, RZ_LITERAL("clientsecret"));
  data::IRZString* userAccount = RequiredString(params, RZ_LITERAL("useraccountguid"));
  data::IRZString* serviceAccount = RequiredString(params, RZ_LITERAL("serviceaccountguid"));
  data::IRZString* scope = RequiredString(params, RZ_LITERAL("vuqscope"));
  data::IRZString* token = store_->IssueAccessToken(reference, clientId, clientSecret, userAccount,
                                                    serviceAccount, scope);
  if (token == nullptr) return UnknownReference(reference);
  util::LogAt(util::kLogInfo, "Access token issued on %@ to client %@", reference,
              util::LogSafeText(clientId));
  return StatusResult(0, token);
}

data::IRZMap* IdentityHandler::FetchAccounts(const data::IRZMap* params) {
  data::IRZString* reference = Reference(params);
  // The value is read but not used: the accounts depend on the reference alone.
  RequiredString(params, RZ_LITERAL("clientid"));
  data::IRZString* accounts = store_->GetAccounts(reference);
  // Null means an unknown reference. A connection without accounts gives an empty text instead,
  // and that is answered with status 0.
  if (accounts == nullptr) return UnknownReference(reference);
  return StatusResult(0, accounts);
}

data::IRZMap* IdentityHandler::SetProxyCredentials(const data::IRZMap* params) {
  data::IRZString* userName = RequiredString(params, RZ_LITERAL("proxyusername"));
  data::IRZString* password = RequiredString(params, RZ_LITERAL("proxypassword"));
  const bool replaced = store_->SetProxyCredentials(userName, password);
  util::LogAt(util::kLogInfo, "Proxy credentials set for %@", util::LogSafeText(userName));
  return StatusResult(
      0, replaced ? RZ_LITERAL("Proxy credentials replaced") : RZ_LITERAL("Proxy credentials set"));
}

}  // namespace agent
}  // namespace hestal
}  // namespace kwex
