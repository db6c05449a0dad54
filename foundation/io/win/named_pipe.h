// WinNamedPipe: the client end of a named pipe, opened for overlapped I/O so
// that every wait for a read or a write can be bounded by the time-out.
//
// Its transfers are those of OverlappedPipe: one read and one write may be
// under way at the same time on different threads, and a Close from another
// thread ends a transfer that waits.
#ifndef FOUNDATION_IO_WIN_NAMED_PIPE_H_
#define FOUNDATION_IO_WIN_NAMED_PIPE_H_

#include <cstdint>

#include "foundation/io/client_pipe.h"
#include "foundation/io/win/overlapped_pipe.h"

namespace rzfoundation {
namespace io {

class WinNamedPipe final : public ClientPipe {
 public:
  // Bits of the mode word of Open.
  static constexpr std::uint32_t kReadMode = 1;
  static constexpr std::uint32_t kWriteMode = 2;

  // Autoreleased. Opens an existing pipe without waiting for a busy one,
  // after making sure that its server runs as the current user. A null name
  // raises RZNullPtr; a failed open RZFileNotFound for a missing pipe,
  // RZAccessDenied for a server of another user and RZSysError otherwise,
  // each with "CreateFile('<name>') failed".
  static WinNamedPipe* Open(const data::IRZString* name, std::uint32_t mode);

  ~WinNamedPipe() override;

  // What one transfer brought; 0 once the server has closed its end.
  std::int64_t Read(void* buffer, std::int64_t length) override;
  // Whether a read has started a transfer that has not completed yet: for
  // another thread that must act while the read waits.
  bool IsReading() const;
  // Writes everything; a server that has closed its end fails the write.
  std::int64_t Write(const void* buffer, std::int64_t length) override;
  void Flush() override;
  // Cancels the transfers under way, which fail; later reads and writes
  // fail with the invalid handle error.
  void Close() override;
  // The invalid handle value once closed.
  void* GetHandle() const override;
  // PeekNamedPipe.
  std::int64_t Peek() override;

  // In bytes, as the system reports the pipe's buffers.
  std::uint32_t GetOutputBufferSize() const override;
  std::uint32_t GetInputBufferSize() const override;

 private:
  explicit WinNamedPipe(const data::IRZString* name);

  // Mutable for the queries that count as calls on the handle.
  mutable OverlappedPipe pipe_;
};

}  // namespace io
}  // namespace rzfoundation

#endif  // FOUNDATION_IO_WIN_NAMED_PIPE_H_
