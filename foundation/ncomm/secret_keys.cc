#include "foundation/ncomm/secret_keys.h"

#include "foundation/data/literal.h"

namespace rzfoundation {
namespace ncomm {

// Kept here, beside the descriptions of requests and results, because those
// are the only texts that print what the agent is sent and answers.
bool IsSecretEntry(const data::IRZString* call, const IRZType* key) {
  if (RZ_LITERAL("clientsecret")->Equals(key) || RZ_LITERAL("proxypassword")->Equals(key)) {
    return true;
  }
  return RZ_LITERAL("message")->Equals(key) && AnswersWithSecret(call);
}

bool AnswersWithSecret(const data::IRZString* call) {
  return RZ_LITERAL("kwex.vuqfetchaccesstoken")->Equals(call);
}

}  // namespace ncomm
}  // namespace rzfoundation
