// Which entries of requests and results hold secrets: the client secret and
// the proxy password a host forwards, and the access token the agent hands
// back. They travel to and from the agent unchanged but are never written
// into a text.
#ifndef FOUNDATION_NCOMM_SECRET_KEYS_H_
#define FOUNDATION_NCOMM_SECRET_KEYS_H_

#include "foundation/base/type.h"

namespace rzfoundation {
namespace data {
class IRZString;
}  // namespace data

namespace ncomm {

// Whether the value under key, in the parameters or results of call, is a
// secret. Either may be null or of another kind than a string.
bool IsSecretEntry(const data::IRZString* call, const IRZType* key);
// Whether the agent's answer to call carries a secret.
bool AnswersWithSecret(const data::IRZString* call);

}  // namespace ncomm
}  // namespace rzfoundation

#endif  // FOUNDATION_NCOMM_SECRET_KEYS_H_
