// ClientId: "<process id>.<seconds since 1970>", fixed once per load of the
// library; the requests send it under "sessionid".
#ifndef LIBRARY_CLIENT_ID_H_
#define LIBRARY_CLIENT_ID_H_

namespace rzfoundation {
namespace data {
class IRZString;
}  // namespace data
}  // namespace rzfoundation

namespace kwex {
namespace hestal {
namespace library {

// Borrowed; immutable and alive until unload. Made by the first manager.
const rzfoundation::data::IRZString* ClientId();

// Makes the identifier of this load unless it exists: called by the
// manager's constructor.
void FixClientId();

// Gives the identifier back at unload, after the manager is gone.
void ReleaseClientId();

}  // namespace library
}  // namespace hestal
}  // namespace kwex

#endif  // LIBRARY_CLIENT_ID_H_
