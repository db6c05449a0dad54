// The listening socket of a pipe name: one socket serves every client of the
// name, where a Windows pipe name has one listening end per instance.
#ifndef PLATFORM_POSIX_PIPE_LISTENER_H_
#define PLATFORM_POSIX_PIPE_LISTENER_H_

#include <sys/types.h>

#include <string>

#include "platform/posix/pipe_name.h"

namespace platform {

// The file a listening socket was bound to: removed at the end only while
// the path still names that file, not one that another server has put in
// its place since.
struct PipeSocketFile {
  dev_t device;
  ino_t inode;
};

// A socket listening at `location`, non-blocking and closed on exec, in
// `*fd`. Makes the folder (see PreparePipeDirectory) and, under the folder's
// lock, replaces a socket file that no server listens on any more.
// ERROR_ACCESS_DENIED when a server, of this process or another, listens on
// the name; else the code of the failing call.
DWORD ListenPipe(const PipeLocation& location, int* fd, PipeSocketFile* file);

// Removes the socket file at `path` under the folder's lock while it is
// still `file`.
void UnlinkPipeSocket(const std::string& path, const PipeSocketFile& file);

}  // namespace platform

#endif  // PLATFORM_POSIX_PIPE_LISTENER_H_
