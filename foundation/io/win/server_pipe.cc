#include "foundation/io/server_pipe.h"

#include <cstdint>

#include "foundation/base/ref.h"
#include "foundation/data/checks.h"
#include "foundation/io/win/overlapped_pipe.h"
#include "foundation/thread/to_milliseconds.h"
#include "platform/win32.h"

namespace rzfoundation {
namespace io {

namespace {

// OverlappedServerPipe: overlapped transfers on the instance's handle,
// without a time-out: the server waits for its client as long as the client
// stays.
class OverlappedServerPipe final : public IRZChannel {
 public:
  void Adopt(void* handle) { pipe_.Adopt(handle); }

  std::int64_t Read(void* buffer, std::int64_t length) override {
    data::CheckBuffer(buffer, length);
    return pipe_.Read(buffer, length, thread::kInfiniteWait);
  }
  std::int64_t Write(const void* buffer, std::int64_t length) override {
    data::CheckBuffer(buffer, length);
    return pipe_.Write(buffer, length, thread::kInfiniteWait);
  }
  void Flush() override {}
  void Close() override { pipe_.Close(); }
  void* GetHandle() const override { return pipe_.Handle(); }

 private:
  OverlappedPipe pipe_;
};

}  // namespace

IRZChannel* AdoptServerPipe(void* connection) {
  RZRef<OverlappedServerPipe> pipe;
  try {
    pipe.Reset(new OverlappedServerPipe);
  } catch (...) {
    ::CloseHandle(connection);
    throw;
  }
  pipe->Adopt(connection);
  return pipe.AutoRelease();
}

}  // namespace io
}  // namespace rzfoundation
