// The connected Unix sockets behind named pipes, for the channels that
// transfer on them directly instead of through ReadFile and WriteFile. Linux
// only.
#ifndef PLATFORM_POSIX_PIPE_SOCKETS_H_
#define PLATFORM_POSIX_PIPE_SOCKETS_H_

#include "platform/posix/win32_api.h"

#ifdef __cplusplus
extern "C" {
#endif

// The client end of the pipe `name` ("\\.\pipe\NAME") as a connected
// socket, blocking and closed on exec, after the same checks as CreateFileW
// makes before the handle exists: the pipe folder private and opened without
// following a link, the server of the calling process's user. -1 with the
// last error set otherwise, as CreateFileW sets it (PlatformPipeRefusal then
// tells why a pipe was refused for trust); a name that is no pipe's is
// ERROR_INVALID_PARAMETER, as an open of a file for overlapped I/O is.
int PlatformOpenPipeSocket(LPCWSTR name);

// Takes the connected socket out of the server instance `pipe` (a client
// that waits on a listening instance is taken on first): the caller owns
// it, blocking and closed on exec, and the instance stays without a
// connection until it is closed. -1 with the last error set otherwise:
// ERROR_PIPE_LISTENING while no client came, ERROR_PIPE_NOT_CONNECTED after
// a disconnection, ERROR_INVALID_HANDLE for no pipe.
int PlatformTakePipeSocket(HANDLE pipe);

// The Win32 code that stands for the C library's error number `errnum`, as
// the emulated calls report it.
DWORD PlatformErrorFromErrno(int errnum);

#ifdef __cplusplus
}
#endif

#endif  // PLATFORM_POSIX_PIPE_SOCKETS_H_
