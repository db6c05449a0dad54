// The server's end of one client's connection: a channel over a connected
// pipe, one implementation per system. On Windows its transfers are
// overlapped on the instance's handle; on Linux they are blocking calls on
// the connected socket, which the channel takes over. Either way Close from
// another thread ends a transfer that waits for the client at once, and the
// handle or the socket is closed by the last transfer to leave
// (io::OverlappedPipe, io::ConnectedSocket).
#ifndef FOUNDATION_IO_SERVER_PIPE_H_
#define FOUNDATION_IO_SERVER_PIPE_H_

#include "foundation/io/channel.h"

namespace rzfoundation {
namespace io {

// Autoreleased; takes over the connection, also when it fails: on Windows
// the handle of a pipe instance that has its client, on Linux the connected
// socket's descriptor as a handle value. The channel's reads give 0 once
// the client has closed its end; its writes write everything or raise the
// system error of a client that has gone; after Close, transfers fail with
// the invalid handle error.
IRZChannel* AdoptServerPipe(void* connection);

}  // namespace io
}  // namespace rzfoundation

#endif  // FOUNDATION_IO_SERVER_PIPE_H_
