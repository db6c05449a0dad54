// Who is at the other end of a named pipe. A client must not send the first
// byte to a server of another user (one that squats the pipe's name), and a
// server of ours admits only its own user.
#ifndef PLATFORM_PIPE_SECURITY_H_
#define PLATFORM_PIPE_SECURITY_H_

#include "platform/win32.h"

#ifdef __cplusplus
extern "C" {
#endif

#ifdef _WIN32
// TRUE when the server end of the client pipe `pipe` runs as the calling
// process's user: either the pipe's owner is that user, or the server
// process's token is. Otherwise FALSE with ERROR_ACCESS_DENIED (also when the
// server's identity cannot be read), or with the failing call's error when
// `pipe` is no pipe. Linux makes the same check as it opens a pipe
// (PlatformOpenPipeSocket).
BOOL PlatformCheckPipeServer(HANDLE pipe);
#endif

// Why the calling thread's last open of a pipe (PlatformOpenPipeSocket on
// Linux) or its last PlatformCheckPipeServer (Windows) failed with
// ERROR_ACCESS_DENIED: the pipe folder or the server and what is wrong with
// it. Null when the last of them was not refused for trust, or when the
// platform does not tell (Windows, which refuses a pipe without saying why).
// Valid until the thread's next open or check of a pipe.
LPCWSTR PlatformPipeRefusal(void);

// The security attributes for CreateNamedPipeW that admit the calling
// process's user only: on Windows a descriptor owned by that user whose DACL
// grants all access to it alone, built once and kept for the process's
// life; on Linux attributes without a descriptor, the pipe folder being
// closed to others already. Null with the last error set when they cannot
// be built.
LPSECURITY_ATTRIBUTES PlatformOwnerOnlySecurity(void);

#ifdef __cplusplus
}
#endif

#endif  // PLATFORM_PIPE_SECURITY_H_
