// Opening a connection to the agent: a new channel, the stream tag with the
// protocol number both ways, then the handshake maps.
#ifndef FOUNDATION_NCOMM_CONNECTION_OPENER_H_
#define FOUNDATION_NCOMM_CONNECTION_OPENER_H_

#include <cstdint>

namespace rzfoundation {
namespace ncomm {

class Connection;
class INCChannelFactory;

// Autoreleased, with the given request limit (0 for none); every wait while
// opening is limited to 120 seconds. What the factory raises propagates;
// an agent that answers with another tag raises RZException "Bad ncomm
// stream (missing 'RZNC' tag)", with another protocol RZException
// "Connection handshake failed (protocol: %d)", with a handshake reply that
// is no map RZException "Bad handshake: %@". A failed opening leaves the
// pipe to the caller's pool, which closes it.
Connection* OpenConnection(INCChannelFactory* factory, std::int32_t requestLimit);

}  // namespace ncomm
}  // namespace rzfoundation

#endif  // FOUNDATION_NCOMM_CONNECTION_OPENER_H_
