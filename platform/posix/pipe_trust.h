// The checks that keep a named pipe between processes of one user: its
// folder must be closed to everybody else, its server must be the same user.
#ifndef PLATFORM_POSIX_PIPE_TRUST_H_
#define PLATFORM_POSIX_PIPE_TRUST_H_

#include <string>

#include "platform/posix/win32_api.h"

namespace platform {

// ERROR_SUCCESS when `directory` is a directory, not a symbolic link to one,
// of the effective user, granting nothing to its group or others;
// ERROR_FILE_NOT_FOUND when it is missing, else ERROR_ACCESS_DENIED or the
// code of the failing lookup.
DWORD CheckPipeDirectory(const std::string& directory);

// A server's folder: made with mode 0700 when missing (not its parents),
// then checked as above.
DWORD PreparePipeDirectory(const std::string& directory);

// ERROR_SUCCESS when the peer of the connected socket `fd` runs as the
// effective user, else ERROR_ACCESS_DENIED.
DWORD CheckPipePeer(int fd);

}  // namespace platform

#endif  // PLATFORM_POSIX_PIPE_TRUST_H_
