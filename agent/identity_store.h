// IdentityStore: the agent's identity connections, in memory only. Each
// connection has a reference that the client names in later calls; access
// tokens are issued on a connection and remember the accounts they were
// asked for. The secrets it is given (client secrets, the proxy password)
// and the tokens it issues are never logged.
#ifndef AGENT_IDENTITY_STORE_H_
#define AGENT_IDENTITY_STORE_H_

#include <cstdint>

#include "foundation/base/ref.h"
#include "foundation/base/type.h"
#include "foundation/data/mutable_list.h"
#include "foundation/data/mutable_map.h"
#include "foundation/data/string.h"

namespace kwex {
namespace hestal {
namespace agent {

class IdentityStore final : public rzfoundation::IRZType {
 public:
  // Autoreleased, empty.
  static IdentityStore* Create();

  // The new connection's reference, autoreleased: "vuq-1", "vuq-2", ...
  rzfoundation::data::IRZString* Connect();
  // False for an unknown reference.
  bool Disconnect(const rzfoundation::data::IRZString* reference);
  // A new token, autoreleased, that follows from every argument and the
  // number of tokens issued before; null for an unknown reference. The two
  // accounts, unless empty, join the connection's accounts.
  rzfoundation::data::IRZString* IssueAccessToken(const rzfoundation::data::IRZString* reference,
                                                  const rzfoundation::data::IRZString* clientId,
                                                  const rzfoundation::data::IRZString* clientSecret,
                                                  rzfoundation::data::IRZString* userAccount,
                                                  rzfoundation::data::IRZString* serviceAccount,
                                                  const rzfoundation::data::IRZString* scope);
  // The connection's accounts in the order they came, joined by commas,
  // autoreleased; null for an unknown reference.
  rzfoundation::data::IRZString* GetAccounts(const rzfoundation::data::IRZString* reference);
  // True when they replace credentials set before.
  bool SetProxyCredentials(rzfoundation::data::IRZString* userName,
                           rzfoundation::data::IRZString* password);

 private:
  IdentityStore();

  // With the monitor held: the accounts of the connection, or null.
  rzfoundation::data::IRZMutableList* AccountsOf(const rzfoundation::data::IRZString* reference);

  // Reference to the IRZMutableList of its accounts.
  const rzfoundation::RZRef<rzfoundation::data::IRZMutableMap> connections_;
  std::int32_t connectionCount_;
  std::uint64_t tokenCount_;
  rzfoundation::RZRef<rzfoundation::data::IRZString> proxyUserName_;
  rzfoundation::RZRef<rzfoundation::data::IRZString> proxyPassword_;
};

}  // namespace agent
}  // namespace hestal
}  // namespace kwex

#endif  // AGENT_IDENTITY_STORE_H_
