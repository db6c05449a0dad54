// The listening socket of a pipe name. A Unix domain socket path has one
// listener where a Windows pipe name has one listening end per instance, so
// the server instances of a name in this process share one, kept in a
// process-wide registry of names.
#ifndef PLATFORM_POSIX_PIPE_LISTENER_H_
#define PLATFORM_POSIX_PIPE_LISTENER_H_

#include <sys/types.h>

#include <memory>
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

class PipeListener {
 public:
  PipeListener(std::string socket, int fd, PipeSocketFile file, DWORD maxInstances);
  ~PipeListener();

  PipeListener(const PipeListener&) = delete;
  PipeListener& operator=(const PipeListener&) = delete;

  int fd() const { return fd_; }

 private:
  friend class PipeRegistry;

  const std::string socket_;
  const int fd_;
  const PipeSocketFile file_;
  const DWORD maxInstances_;
  DWORD instances_ = 0;  // guarded by the registry's lock
};

// A new server instance of the pipe at `location`. The first instance of a
// name makes the listening socket (ListenPipe). Null with the last error
// set: ERROR_ACCESS_DENIED when `first` is asked for and the name has an
// instance, or when a server of another process listens on it;
// ERROR_PIPE_BUSY when the name has its maximum of instances.
std::shared_ptr<PipeListener> AddPipeInstance(const PipeLocation& location, bool first,
                                              DWORD maxInstances);

// Withdraws an instance of the listener's name; the last one closes the
// listening socket and removes its file.
void RemovePipeInstance(const std::shared_ptr<PipeListener>& listener);

}  // namespace platform

#endif  // PLATFORM_POSIX_PIPE_LISTENER_H_
