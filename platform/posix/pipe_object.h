// One end of a named pipe over a Unix domain stream socket. A client's end
// is connected from the start; a server instance takes its connection from
// the listener of its name and drops it when it disconnects. The state is
// guarded by the signal lock, under which the pipe's transfers make their
// attempts. The pipe has no descriptor of the file object's own (fd() is -1):
// its socket changes with its connection.
#ifndef PLATFORM_POSIX_PIPE_OBJECT_H_
#define PLATFORM_POSIX_PIPE_OBJECT_H_

#include <memory>

#include "platform/posix/file_object.h"
#include "platform/posix/pipe_listener.h"

namespace platform {

class PipeObject : public FileObject {
 public:
  struct Access {
    bool read;
    bool write;
  };

  // A client end on the connected socket `fd`, which it owns.
  PipeObject(int fd, Access access);
  // A server instance of the name of `listener`, listening.
  PipeObject(std::shared_ptr<PipeListener> listener, Access access);

  // Overlapped or not; without a record the call waits for the end.
  BOOL Read(void* buffer, DWORD size, DWORD* read, OVERLAPPED* overlapped) override;
  BOOL Write(const void* buffer, DWORD size, DWORD* written, OVERLAPPED* overlapped) override;
  // Ends the pending transfers with ERROR_BROKEN_PIPE, as Windows ends them
  // when their handle is closed.
  BOOL Close() override;

  // ConnectNamedPipe and DisconnectNamedPipe on the pipe.
  BOOL Connect(OVERLAPPED* overlapped);
  BOOL Disconnect();

  // With the signal lock held: ERROR_SUCCESS once connected, taking a client
  // that waits on a listening instance (Windows connects a client to a
  // listening instance at once, before ConnectNamedPipe); ERROR_PIPE_LISTENING
  // while none waits, ERROR_PIPE_NOT_CONNECTED after a disconnection and
  // ERROR_INVALID_HANDLE after the close.
  DWORD ConnectLocked();
  // With the signal lock held: the connected socket, or -1.
  int socket() const { return socket_; }
  // With the signal lock held: what a transfer waits on, the connected
  // socket or else the listening one (for a client to come), or -1.
  int Descriptor() const { return socket_ >= 0 ? socket_ : listener(); }
  // The listening socket of a server instance, or -1 for a client end.
  int listener() const;

 private:
  enum class State { kListening, kConnected, kDisconnected, kClosed };

  // With the signal lock held.
  void DropConnection();

  const Access access_;
  const std::shared_ptr<PipeListener> listener_;  // null for a client end
  State state_;                                   // guarded by the signal lock
  int socket_;                                    // guarded by the signal lock
};

// A handle for the new pipe `object`; when none can be had, the pipe is
// closed and the result is INVALID_HANDLE_VALUE with the last error set.
HANDLE InsertPipe(std::shared_ptr<PipeObject> object);

// The pipe behind `handle`, or null with ERROR_INVALID_HANDLE.
std::shared_ptr<PipeObject> LookupPipe(HANDLE handle);

}  // namespace platform

#endif  // PLATFORM_POSIX_PIPE_OBJECT_H_
