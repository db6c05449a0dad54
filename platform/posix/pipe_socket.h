// The Unix domain stream sockets behind named pipes: non-blocking, closed on
// exec, reached by the path of the pipe's socket file.
#ifndef PLATFORM_POSIX_PIPE_SOCKET_H_
#define PLATFORM_POSIX_PIPE_SOCKET_H_

#include <string>

#include "platform/posix/win32_api.h"

namespace platform {

// A socket connected to the listener at `path`, in `*fd`. A missing socket
// file or one without a listener gives ERROR_FILE_NOT_FOUND, a listener
// whose backlog is full ERROR_PIPE_BUSY.
DWORD ConnectPipeSocket(const std::string& path, int* fd);

// A socket listening at `path`, which must not exist, in `*fd`.
DWORD ListenPipeSocket(const std::string& path, int* fd);

// The next connection waiting on the listening socket `listener` in `*fd`,
// blocking and closed on exec. ERROR_PIPE_LISTENING when none waits, also
// for a client that left before it was accepted.
DWORD AcceptPipeSocket(int listener, int* fd);

// Shuts the socket down both ways before it closes it, so that the peer
// sees the end even while a forked child still holds a copy.
void ClosePipeSocket(int fd);

}  // namespace platform

#endif  // PLATFORM_POSIX_PIPE_SOCKET_H_
