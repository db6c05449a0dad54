// Opening a connection to the agent: a new channel, the stream tag with the
// protocol number both ways, then the handshake maps.
#ifndef FOUNDATION_NCOMM_CONNECTION_OPENER_H_
#define FOUNDATION_NCOMM_CONNECTION_OPENER_H_

#include <cstdint>

namespace rzfoundation {
namespace ncomm {

class Connection;
class INCChannelFactory;

// Seconds that each wait while opening a connection may last.
constexpr double kOpeningTimeout = 120.0;

// Autoreleased, with the given request limit (0 for none). openingTimeout:
// seconds that each wait for the agent's tag and handshake reply may last,
// kOpeningTimeout (120 s) unless given; a wait that runs out raises
// RZTimeOut, and the channel keeps that time-out until the caller sets
// another. What the factory raises propagates; an agent that answers with
// another tag raises RZException "Bad ncomm stream (missing 'RZNC' tag)",
// with another protocol RZException "Connection handshake failed (protocol:
// %d)", with a handshake reply that is no map RZException "Bad handshake:
// %@" with the reply's description made fit for a log line
// (util::LogSafeDescription). A failed opening leaves the pipe to the caller's pool, which closes
// it.
Connection* OpenConnection(INCChannelFactory* factory, std::int32_t requestLimit,
                           double openingTimeout = kOpeningTimeout);

}  // namespace ncomm
}  // namespace rzfoundation

#endif  // FOUNDATION_NCOMM_CONNECTION_OPENER_H_
