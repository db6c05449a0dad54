// OverlappedPipe: the transfers of a pipe channel on a handle of either end
// of a pipe opened for overlapped I/O (Windows). A transfer waits for its
// completion as long as its caller allows, and failures are raised with the
// codes of the Win32 calls.
//
// One read and one write may be under way at the same time on different
// threads (each has its own event); two reads or two writes may not. Close
// may come from any thread: it cancels the transfers under way, which end
// with their failure, and the handle itself is closed by the last call to
// leave, so that no call reaches another object that the system gave the
// same handle value meanwhile.
#ifndef FOUNDATION_IO_WIN_OVERLAPPED_PIPE_H_
#define FOUNDATION_IO_WIN_OVERLAPPED_PIPE_H_

#include <atomic>
#include <cstdint>

#include "foundation/thread/critical_section.h"

namespace rzfoundation {
namespace io {

class OverlappedPipe {
 public:
  // Makes the transfers' events; without a handle until Adopt.
  OverlappedPipe();
  // Closes the handle and the events.
  ~OverlappedPipe();

  OverlappedPipe(const OverlappedPipe&) = delete;
  OverlappedPipe& operator=(const OverlappedPipe&) = delete;

  // Takes over handle, once, before any transfer.
  void Adopt(void* handle);

  // What one transfer brought, at most length bytes; 0 once the other end
  // has closed. A wait that outlasts milliseconds (thread::kInfiniteWait
  // for none) closes the pipe and raises RZTimeOut "Pipe operation timed
  // out". Other failures raise the system error of "ReadFile":
  // ERROR_INVALID_HANDLE once closed.
  std::int64_t Read(void* buffer, std::int64_t length, std::uint32_t milliseconds);
  // Whether a read has started a transfer that has not completed yet: for
  // another thread that must act while the read waits.
  bool IsReading() const;
  // Writes everything, failing as Read does under the name "WriteFile"; an
  // other end that has gone fails the write.
  std::int64_t Write(const void* buffer, std::int64_t length, std::uint32_t milliseconds);
  // PeekNamedPipe: the bytes waiting, without waiting.
  std::int64_t Peek();
  // Cancels the transfers under way; later ones fail with
  // ERROR_INVALID_HANDLE. Closing twice closes once.
  void Close();

  // The invalid handle value once closed.
  void* Handle() const;

  // Counts a call on the handle for its scope, as each transfer does; a
  // test holds one to stand for a call that has not left yet.
  class Use {
   public:
    explicit Use(OverlappedPipe& pipe);
    ~Use();
    Use(const Use&) = delete;
    Use& operator=(const Use&) = delete;

    // Valid until the end of the scope, whatever Close does meanwhile; the
    // invalid handle value when the pipe was closed before.
    void* Handle() const { return handle_; }

   private:
    OverlappedPipe& pipe_;
    void* const handle_;
  };

 private:
  // The handle of a new call, counted.
  void* BeginUse();
  // The last call to leave after a Close closes the handle.
  void EndUse();
  // The result code of a transfer that started with startCode, once it has
  // completed.
  std::uint32_t Complete(std::uint32_t startCode, void* handle, void* event, void* record,
                         std::uint32_t milliseconds, std::uint32_t* transferred);
  // Raises RZTimeOut when milliseconds pass first.
  void AwaitCompletion(void* event, std::uint32_t milliseconds);

  void* readEvent_;
  void* writeEvent_;
  // Guards handle_, uses_ and closed_'s change.
  mutable thread::CriticalSection lock_;
  // Open until Close and the end of the last call after it.
  void* handle_;
  std::int32_t uses_;
  // Read without the lock by a transfer that has just started.
  std::atomic<bool> closed_;
};

}  // namespace io
}  // namespace rzfoundation

#endif  // FOUNDATION_IO_WIN_OVERLAPPED_PIPE_H_
