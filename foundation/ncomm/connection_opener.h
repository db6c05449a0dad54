// Opening a connection to the agent over a new channel: the stream tag with
// the protocol number both ways, then the handshake maps.
#ifndef FOUNDATION_NCOMM_CONNECTION_OPENER_H_
#define FOUNDATION_NCOMM_CONNECTION_OPENER_H_

#include <cstdint>

namespace rzfoundation {
namespace io {
class IRZTimeoutChannel;
}  // namespace io

namespace ncomm {

class Connection;

// Seconds that the whole opening of a connection may last.
constexpr double kOpeningTimeout = 120.0;

// Autoreleased, over channel (retained), with the given request limit (0
// for none). openingTimeout: seconds that the exchange of tags and
// handshakes may last in all, however the agent spreads its bytes,
// kOpeningTimeout (120 s) unless given; a wait that reaches it raises
// RZTimeOut, and the channel keeps that deadline until the caller sets a
// time-out. A null channel raises RZNullPtr; an agent that answers with
// another tag RZException "Bad ncomm stream (missing 'RZNC' tag)", with
// another protocol RZException "Connection handshake failed (protocol:
// %d)", with a handshake reply that is no map RZException "Bad handshake:
// %@" with the reply's description made fit for a log line
// (util::LogSafeDescription). A failed opening leaves the channel to the
// caller, who closes it.
Connection* OpenConnection(io::IRZTimeoutChannel* channel, std::int32_t requestLimit,
                           double openingTimeout = kOpeningTimeout);

}  // namespace ncomm
}  // namespace rzfoundation

#endif  // FOUNDATION_NCOMM_CONNECTION_OPENER_H_
