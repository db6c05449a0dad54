// WinNamedPipe: the client end of a named pipe, opened for overlapped I/O so
// that every wait for a read or a write can be bounded by the time-out.
//
// One read and one write may be under way at the same time on different
// threads (each has its own event); two reads or two writes may not. Close
// may come from another thread while a transfer waits: the wait then ends
// with the transfer's failure. The handle itself is closed only once no
// transfer uses it, so that no transfer can reach another object that the
// system gave the same handle value meanwhile.
#ifndef FOUNDATION_IO_WIN_NAMED_PIPE_H_
#define FOUNDATION_IO_WIN_NAMED_PIPE_H_

#include <atomic>
#include <cstdint>

#include "foundation/io/client_pipe.h"
#include "foundation/thread/critical_section.h"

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
  // Counts a transfer for its scope: its handle, the invalid handle value
  // once the pipe is closed.
  class Transfer;

  explicit WinNamedPipe(const data::IRZString* name);

  // The result code of a transfer that started with startCode, once it has
  // completed.
  std::uint32_t Complete(std::uint32_t startCode, void* handle, void* event, void* record,
                         std::uint32_t* transferred);
  // The handle of a new transfer, counted.
  void* BeginTransfer();
  // The last transfer to end after a Close closes the handle.
  void EndTransfer();
  // Raises RZTimeOut when the time-out passes first.
  void AwaitCompletion(void* event);

  void* readEvent_;
  void* writeEvent_;
  // Guards handle_, transfers_ and closed_'s change.
  mutable thread::CriticalSection handleLock_;
  // Open until Close and the end of the last transfer after it.
  void* handle_;
  std::int32_t transfers_;
  // Read without the lock by a transfer that has just started.
  std::atomic<bool> closed_;
};

}  // namespace io
}  // namespace rzfoundation

#endif  // FOUNDATION_IO_WIN_NAMED_PIPE_H_
