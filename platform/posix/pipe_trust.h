// The checks that keep a named pipe between processes of one user: its
// folder must be closed to everybody else, its server must be the same user.
#ifndef PLATFORM_POSIX_PIPE_TRUST_H_
#define PLATFORM_POSIX_PIPE_TRUST_H_

#include <string>

#include "platform/posix/pipe_name.h"
#include "platform/posix/win32_api.h"

namespace platform {

// A descriptor of the folder `directory` in `*fd`, opened without following
// a symbolic link in its last component, when it is a directory of the
// effective user granting nothing to its group or others: ERROR_SUCCESS.
// ERROR_FILE_NOT_FOUND when it is missing, else ERROR_ACCESS_DENIED with
// `*reason` naming the folder and what is wrong with it, or the code of the
// failing call. The folder checked is the one the descriptor holds, so a
// caller that reaches the pipe through it cannot be sent elsewhere. A
// reason that cannot be written is left empty.
DWORD OpenPipeDirectory(const std::string& directory, int* fd, std::string* reason);

// A server's folder: made with mode 0700 when missing (not its parents),
// then checked as above.
DWORD PreparePipeDirectory(const std::string& directory);

// ERROR_SUCCESS when the peer of the connected socket `fd` runs as the
// effective user, else ERROR_ACCESS_DENIED with `*reason` saying so.
DWORD CheckPipePeer(int fd, std::string* reason);

// The connected socket of a trusted server of the pipe at `location` in
// `*fd`: the folder opened and checked as above, the socket reached through
// that descriptor (/proc/self/fd/N/NAME), never by its name again, and its
// peer checked as below. Else the Win32 code of the failure, with the
// reason of a refusal in PipeRefusal, which it sets for every attempt.
DWORD ConnectTrustedPipe(const PipeLocation& location, int* fd);

// Why the calling thread's last pipe open was refused for trust: empty when
// it was not. Every pipe open sets it.
std::string& PipeRefusal();

}  // namespace platform

#endif  // PLATFORM_POSIX_PIPE_TRUST_H_
