/*
 * Maps each connection reference to the list of accounts named on that connection. Connect creates
 * the entry that the token and account calls need, and Disconnect drops it together with its
 * accounts. The public calls on a store hold its monitor, which also guards the two counters and
 * the proxy credentials. Issued tokens are returned but not kept.
 */
#include "agent/identity_store.h"

#include "agent/text_digest.h"
#include "foundation/data/format.h"
#include "foundation/data/list_factory.h"
#include "foundation/data/map_factory.h"
#include "foundation/data/mutable_list.h"
#include "foundation/data/string_factory.h"
#include "foundation/thread/synchronized.h"

namespace kwex {
namespace hestal {
namespace agent {

namespace data = rzfoundation::data;
using rzfoundation::RetainRef;
using rzfoundation::thread::RZSynchronized;

namespace {

// Skips empty and repeated accounts: adding "a", "b" and "a" again leaves "a,b" for GetAccounts.
void AddAccount(data::IRZMutableList* accounts, data::IRZString* account) {
  if (account->GetLength() != 0 && !accounts->Contains(account)) {
    accounts->Insert(accounts->GetCount(), account);
  }
}

}  // namespace

IdentityStore* IdentityStore::Create() { return IRZType::AutoRelease(new IdentityStore); }

IdentityStore::IdentityStore()
    : connections_(data::CreateMutableMap(8)), connectionCount_(0), tokenCount_(0) {}

data::IRZString* IdentityStore::Connect() {
  RZSynchronized hold(this);
  // The counter is raised first, so numbering starts at 1. Disconnect does not lower it, so a
  // closed connection's number is not given out again.
  data::IRZString* reference = data::StringWithFormat("vuq-%d", ++connectionCount_);
  connections_->Put(reference, data::MutableListWithCapacity(0));
  return reference;
}

bool IdentityStore::Disconnect(const data::IRZString* reference) {
  RZSynchronized hold(this);
  if (AccountsOf(reference) == nullptr) return false;
  connections_->Remove(reference);
  return true;
}

data::IRZString* IdentityStore::IssueAccessToken(const data::IRZString* reference,
                                                 const data::IRZString* clientId,
                                                 const data::IRZString* clientSecret,
                                                 data::IRZString* userAccount,
                                                 data::IRZString* serviceAccount,
                                                 const data::IRZString* scope) {
  RZSynchronized hold(this);
  data::IRZMutableList* accounts = AccountsOf(reference);
  // Returns before the accounts or the token counter change, so a refused request leaves no trace.
  if (accounts == nullptr) return nullptr;
  AddAccount(accounts, userAccount);
  AddAccount(accounts, serviceAccount);
  TextDigest digest;
  digest.Add(reference).Add(clientId).Add(clientSecret).Add(userAccount).Add(serviceAccount);
  // The running number makes the digest's input differ even when two requests have the same
  // arguments.
  digest.Add(scope).Add(++tokenCount_);
  return digest.ToText("at-");
}

data::IRZString* IdentityStore::GetAccounts(const data::IRZString* reference) {
  RZSynchronized hold(this);
  data::IRZMutableList* accounts = AccountsOf(reference);
  if (accounts == nullptr) return nullptr;
  data::IRZMutableString* text = data::MutableStringWithCapacity(0);
  for (std::int32_t i = 0; i < accounts->GetCount(); ++i) {
    if (i > 0) text->Append(static_cast<rzfoundation::UniChar>(','));
    text->Append(static_cast<data::IRZString*>(accounts->ItemAt(i)));
  }
  return text;
}

bool IdentityStore::SetProxyCredentials(data::IRZString* userName, data::IRZString* password) {
  RZSynchronized hold(this);
  // Asks whether a user name object was stored before, not whether it had any text, so even an
  // empty name counts as set.
  const bool replaced = static_cast<bool>(proxyUserName_);
  proxyUserName_.Reset(userName->Clone());
  proxyPassword_.Reset(password->Clone());
  return replaced;
}

data::IRZMutableList* IdentityStore::AccountsOf(const data::IRZString* reference) {
  return static_cast<data::IRZMutableList*>(connections_->Get(reference));
}

}  // namespace agent
}  // namespace hestal
}  // namespace kwex
