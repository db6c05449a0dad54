// ClientId: "<process id>.<seconds since 1970>", fixed once per load of the
// library, and once more in a forked child; the requests send it under
// "sessionid".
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

// Borrowed; immutable and alive until unload. Made by the first manager,
// and in a forked child by its first request.
const rzfoundation::data::IRZString* ClientId();

// Makes the identifier of this load unless it exists: called by the
// manager's constructor.
void FixClientId();

// Gives the identifier back: at unload, after the manager is gone, and in a
// forked child before it makes any call, so that the child's first request
// makes one of its own. The parent's names the parent's event queue at the
// agent, where the polls of one session share its events: a child polling
// under it would take the parent's events.
void ReleaseClientId();

}  // namespace library
}  // namespace hestal
}  // namespace kwex

#endif  // LIBRARY_CLIENT_ID_H_
