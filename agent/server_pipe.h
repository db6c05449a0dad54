// The agent's end of one client's connection: a channel over a connected
// server instance of a pipe, one implementation per system. On Windows its
// transfers are overlapped on the instance's handle; on Linux they are
// blocking calls on the instance's connected socket, which the channel takes
// over. Either way Close from another thread ends a transfer that waits for
// the client at once, and the handle or the socket is closed by the last
// transfer to leave (io::OverlappedPipe, io::ConnectedSocket).
#ifndef AGENT_SERVER_PIPE_H_
#define AGENT_SERVER_PIPE_H_

#include "foundation/io/channel.h"

namespace kwex {
namespace hestal {
namespace agent {

// Autoreleased; takes over the handle of an instance that has its client,
// also when it fails. The channel's reads give 0 once the client has closed
// its end; its writes write everything or raise the system error of a
// client that has gone; after Close, transfers fail with the invalid handle
// error.
rzfoundation::io::IRZChannel* AdoptServerPipe(void* handle);

}  // namespace agent
}  // namespace hestal
}  // namespace kwex

#endif  // AGENT_SERVER_PIPE_H_
