#include "agent/server_pipe.h"

#include <cstdint>

#include "foundation/base/ref.h"
#include "foundation/data/checks.h"
#include "foundation/io/win/overlapped_pipe.h"
#include "foundation/thread/to_milliseconds.h"
#include "platform/win32.h"

namespace kwex {
namespace hestal {
namespace agent {

namespace {

namespace io = rzfoundation::io;

// OverlappedServerPipe: overlapped transfers on the instance's handle,
// without a time-out: the agent waits for its client as long as the client
// stays.
class OverlappedServerPipe final : public io::IRZChannel {
 public:
  void Adopt(void* handle) { pipe_.Adopt(handle); }

  std::int64_t Read(void* buffer, std::int64_t length) override {
    rzfoundation::data::CheckBuffer(buffer, length);
    return pipe_.Read(buffer, length, rzfoundation::thread::kInfiniteWait);
  }
  std::int64_t Write(const void* buffer, std::int64_t length) override {
    rzfoundation::data::CheckBuffer(buffer, length);
    return pipe_.Write(buffer, length, rzfoundation::thread::kInfiniteWait);
  }
  void Flush() override {}
  void Close() override { pipe_.Close(); }
  void* GetHandle() const override { return pipe_.Handle(); }

 private:
  io::OverlappedPipe pipe_;
};

}  // namespace

io::IRZChannel* AdoptServerPipe(void* handle) {
  rzfoundation::RZRef<OverlappedServerPipe> pipe;
  try {
    pipe.Reset(new OverlappedServerPipe);
  } catch (...) {
    ::CloseHandle(handle);
    throw;
  }
  pipe->Adopt(handle);
  return pipe.AutoRelease();
}

}  // namespace agent
}  // namespace hestal
}  // namespace kwex
