// Named pipes on Linux, whose ends are Unix domain stream sockets (Linux
// only): "\\.\pipe\NAME" is the socket NAME (a "/" in it written "%2F", a
// "%" written "%25") in the folder RZ_PIPE_DIR, or when that is unset or
// empty in "${TMPDIR:-/tmp}/rzpipe-<effective uid>". The folder must be a
// real directory of the effective user, closed to everybody else, and the
// server must run as the effective user; a client that finds otherwise is
// refused with ERROR_ACCESS_DENIED before it sends anything. Unlike Windows,
// names are case-sensitive, and a client that finds the server busy waits in
// the listener's backlog, getting ERROR_PIPE_BUSY only when that is full.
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

// What the listening socket of a pipe was bound to (see
// PlatformListenPipeSocket).
typedef struct PlatformPipeSocketFile {
  unsigned long long device;
  unsigned long long inode;
} PlatformPipeSocketFile;

// A socket listening on the pipe `name`, non-blocking and closed on exec,
// with no limit of instances but the backlog of clients not yet accepted.
// The pipe folder is made private first when missing, and a socket file
// that no server listens on any more is replaced, under the folder's lock,
// so that servers starting at once take turns. -1 with the last error set
// otherwise: ERROR_ACCESS_DENIED when a server (of this process or another)
// listens on the name, the folder's refusal (PlatformPipeRefusal), or the
// failing call's code. `*file` is what the socket was bound to, for
// PlatformClosePipeListener.
int PlatformListenPipeSocket(LPCWSTR name, PlatformPipeSocketFile* file);

// The next client waiting on the listening socket `listener`, blocking and
// closed on exec, above the standard descriptors; one system call for the
// accept whatever the number of connections open. Its peer must run as the
// calling process's user, as a pipe of the owner-only security admits on
// Windows: another user's is closed before any byte and refused with
// ERROR_ACCESS_DENIED. -1 with the last error set otherwise:
// ERROR_PIPE_LISTENING when no client waits (also one that went before it
// was accepted), ERROR_TOO_MANY_OPEN_FILES when the process or the system
// has no descriptor left, or the failing call's code.
int PlatformAcceptPipeSocket(int listener);

// Closes the listening socket and removes its file, unless another server
// has put a file of its own at the path since.
void PlatformClosePipeListener(int listener, const PlatformPipeSocketFile* file);

// The Win32 code that stands for the C library's error number `errnum`, as
// the emulated calls report it.
DWORD PlatformErrorFromErrno(int errnum);

#ifdef __cplusplus
}
#endif

#endif  // PLATFORM_POSIX_PIPE_SOCKETS_H_
