// PosixNamedPipe: the client end of a named pipe on Linux, over the
// connected Unix socket behind it (ConnectedSocket): a read or a write is
// one blocking system call, and only one under a time-out polls.
//
// One read and one write may be under way at the same time on different
// threads; two reads or two writes may not. Close may come from another
// thread while a transfer waits: the transfer then ends at once, a read as
// at the end of the stream, a write with its failure.
#ifndef FOUNDATION_IO_POSIX_NAMED_PIPE_H_
#define FOUNDATION_IO_POSIX_NAMED_PIPE_H_

#include <cstdint>
#include <optional>

#include "foundation/io/client_pipe.h"
#include "foundation/io/posix/connected_socket.h"
#include "foundation/thread/deadline.h"

namespace rzfoundation {
namespace io {

class PosixNamedPipe final : public ClientPipe {
 public:
  // Bits of the mode word of Open.
  static constexpr std::uint32_t kReadMode = 1;
  static constexpr std::uint32_t kWriteMode = 2;

  // Autoreleased. Opens an existing pipe without waiting for a busy one,
  // after making sure that its folder is private and its server runs as the
  // current user. A null name raises RZNullPtr; a failed open RZFileNotFound
  // for a missing pipe, RZAccessDenied for a pipe refused for trust (with
  // the reason) and RZSysError otherwise, each with
  // "CreateFile('<name>') failed".
  static PosixNamedPipe* Open(const data::IRZString* name, std::uint32_t mode);

  // What one transfer brought; 0 once the server has closed its end.
  std::int64_t Read(void* buffer, std::int64_t length) override;
  // Whether a read has started and not yet ended: for another thread that
  // must act while the read waits.
  bool IsReading() const;
  // Writes everything, all its waits under one time-out; a server that has
  // closed its end fails the write.
  std::int64_t Write(const void* buffer, std::int64_t length) override;
  void Flush() override;
  // Ends the transfers under way; later reads and writes fail with the
  // invalid handle error.
  void Close() override;
  // The socket's descriptor as a handle value; the invalid handle value
  // once closed.
  void* GetHandle() const override;
  std::int64_t Peek() override;

  // The sizes of the socket's own buffers.
  std::uint32_t GetOutputBufferSize() const override;
  std::uint32_t GetInputBufferSize() const override;

 private:
  PosixNamedPipe(const data::IRZString* name, std::uint32_t mode);

  // The limit of the next transfer's waits, none when it may wait as long
  // as it takes.
  std::optional<thread::Deadline> Limit() const;

  mutable ConnectedSocket socket_;
};

}  // namespace io
}  // namespace rzfoundation

#endif  // FOUNDATION_IO_POSIX_NAMED_PIPE_H_
