// ConnectedSocket: the transfers of a pipe channel over its connected Unix
// socket (Linux). A transfer is one blocking system call; only a transfer
// under a time limit polls, and only when the socket is not ready. Failures
// are raised as the Win32 pipe calls raise them on Windows, with their
// codes, so that the channels behave alike on both systems.
//
// One read and one write may be under way at the same time on different
// threads; two reads or two writes may not. Close may come from any thread:
// it shuts the socket down, which ends a transfer that waits at once, and
// the descriptor itself is closed by the last call to leave, so that no call
// reaches another file that the system gave the same number meanwhile.
#ifndef FOUNDATION_IO_POSIX_CONNECTED_SOCKET_H_
#define FOUNDATION_IO_POSIX_CONNECTED_SOCKET_H_

#include <atomic>
#include <cstdint>

#include "foundation/thread/critical_section.h"

namespace rzfoundation {
namespace thread {
class Deadline;
}  // namespace thread

namespace io {

class ConnectedSocket {
 public:
  // Without a socket until Adopt; reads and writes as allowed.
  ConnectedSocket(bool reads, bool writes);
  // Closes the socket.
  ~ConnectedSocket();

  ConnectedSocket(const ConnectedSocket&) = delete;
  ConnectedSocket& operator=(const ConnectedSocket&) = delete;

  // Takes over the blocking socket fd, once, before any transfer.
  void Adopt(int fd);

  // What one receive brought, at most length bytes; 0 once the peer has
  // closed its end, or once a Close from another thread has ended the wait.
  // Without a limit the receive waits as long as it takes; a limit that
  // passes first closes the socket and raises RZTimeOut "Pipe operation
  // timed out". Other failures raise the system error of "ReadFile":
  // ERROR_ACCESS_DENIED without reading, ERROR_INVALID_HANDLE once closed.
  std::int64_t Read(void* buffer, std::int64_t length, const thread::Deadline* limit);
  // Writes everything, with one limit for all its waits, failing as Read
  // does under the name "WriteFile"; a peer that has gone is ERROR_NO_DATA,
  // a Close from another thread during the write ERROR_BROKEN_PIPE.
  std::int64_t Write(const void* buffer, std::int64_t length, const thread::Deadline* limit);
  // One look that does not wait: the bytes waiting to be read, 0 for none.
  // A peer that has gone with nothing left to read raises the system error
  // of "PeekNamedPipe" with ERROR_BROKEN_PIPE, a closed socket with
  // ERROR_INVALID_HANDLE.
  std::int64_t Peek();
  // The size in bytes of the socket's buffer for sending (option
  // SO_SNDBUF) or receiving; a failure raises the system error of call.
  std::uint32_t BufferSize(int option, const char* call);
  // Later transfers fail with ERROR_INVALID_HANDLE. Closing twice closes
  // once.
  void Close();

  // The descriptor, -1 once closed.
  int Descriptor() const;
  // Whether a read has started and not yet ended: for another thread that
  // must act while the read waits.
  bool IsReading() const { return reading_.load(); }

  // Counts a call on the socket for its scope, as each transfer does; a
  // test holds one to stand for a call that has not left yet.
  class Use {
   public:
    // Raises the system error of call with ERROR_INVALID_HANDLE once the
    // socket is closed, and with ERROR_ACCESS_DENIED for a direction that
    // is not allowed.
    Use(ConnectedSocket& socket, const char* call, bool allowed);
    ~Use();
    Use(const Use&) = delete;
    Use& operator=(const Use&) = delete;

    // Valid until the end of the scope, whatever Close does meanwhile.
    int Descriptor() const { return fd_; }

   private:
    ConnectedSocket& socket_;
    const int fd_;
  };

 private:
  int BeginUse();
  // The last call to leave after a Close closes the descriptor.
  void EndUse();
  // Closes the socket and raises RZTimeOut.
  [[noreturn]] void TimedOut();

  const bool reads_;
  const bool writes_;
  // Guards fd_, uses_ and closed_'s change.
  mutable thread::CriticalSection lock_;
  // Open until Close and the end of the last call after it.
  int fd_;
  std::int32_t uses_;
  // Read without the lock by a write that failed.
  std::atomic<bool> closed_;
  std::atomic<bool> reading_;
};

}  // namespace io
}  // namespace rzfoundation

#endif  // FOUNDATION_IO_POSIX_CONNECTED_SOCKET_H_
