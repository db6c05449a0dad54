// Named pipes on Linux: "\\.\pipe\NAME" is the Unix domain socket NAME in the
// pipe folder.
#ifndef PLATFORM_POSIX_PIPE_NAME_H_
#define PLATFORM_POSIX_PIPE_NAME_H_

#include <string>

#include "platform/posix/win32_api.h"

namespace platform {

struct PipeLocation {
  // RZ_PIPE_DIR when it is set and not empty, else
  // "${TMPDIR:-/tmp}/rzpipe-<effective uid>"; without trailing "/" and "/."
  // components, so that its last component is the folder itself.
  std::string directory;
  // NAME, a "/" in it written "%2F" and a "%" "%25".
  std::string file;
  // The folder, "/" and the file.
  std::string socket;
};

// True when `name` begins with "\\.\pipe\" (in any case, with either slash).
bool IsPipeName(LPCWSTR name);

// The location of the pipe `name`, which IsPipeName accepts. False with the
// last error set: ERROR_INVALID_NAME when NAME is empty, "." or "..", and
// ERROR_FILENAME_EXCED_RANGE when the socket's path does not fit a socket
// address.
bool LocatePipe(LPCWSTR name, PipeLocation* out);

}  // namespace platform

#endif  // PLATFORM_POSIX_PIPE_NAME_H_
