// StdStream: the process's standard error handle as a channel, looked up
// again on every call so that a host's redirection is always followed.
//
// A host that redirects standard error to a file usually opens it without
// append, so a write goes where the file pointer is: Write moves it to the
// end first. Between the two calls another thread may write at the same end,
// and one line would overwrite the other; the stream's write lock makes the
// move and the write one step for every writer in the process.
#ifndef FOUNDATION_IO_STD_STREAM_H_
#define FOUNDATION_IO_STD_STREAM_H_

#include <cstdint>

#include "foundation/base/static_instance.h"
#include "foundation/io/channel.h"
#include "foundation/thread/critical_section.h"

namespace rzfoundation {
namespace io {

class StdStream final : public IRZChannel {
 public:
  // The one immortal instance.
  static StdStream* StandardError();

  // 0 without writing when the process has no such handle; otherwise
  // appended at the handle's end in one write, so that a redirection into a
  // file never overwrites.
  std::int64_t Write(const void* buffer, std::int64_t length) override;
  // 0 when the process has no such handle.
  std::int64_t Read(void* buffer, std::int64_t length) override;
  void Flush() override;
  void Close() override;
  void* GetHandle() const override;

  std::int32_t GetHandleNumber() const { return handleNumber_; }

  // The fork handler's, in a forked child: a thread of the parent's may have
  // been writing a line at the fork, and would hold the lock for ever.
  static void FreeWriteLockInForkedChild();

 private:
  template <class T>
  friend T* base::StaticInstance();

  StdStream();

  const std::int32_t handleNumber_;
  // Held from the move to the end until the write is done. Not a monitor:
  // the fatal path of a failed monitor writes through this stream, and the
  // stream is never destroyed, so the lock works at any time of the
  // process's life. Freed in a forked child.
  thread::CriticalSection writeLock_;
};

}  // namespace io
}  // namespace rzfoundation

#endif  // FOUNDATION_IO_STD_STREAM_H_
