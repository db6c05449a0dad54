#include "agent/server_pipe.h"

#include <cstdint>

#include "foundation/base/ref.h"
#include "foundation/data/checks.h"
#include "foundation/io/posix/connected_socket.h"
#include "foundation/system/sys_error.h"
#include "platform/posix/pipe_sockets.h"
#include "platform/win32.h"

namespace kwex {
namespace hestal {
namespace agent {

namespace {

namespace io = rzfoundation::io;

// SocketServerPipe: blocking transfers on the connected socket, without a
// time-out: the agent waits for its client as long as the client stays.
class SocketServerPipe final : public io::IRZChannel {
 public:
  SocketServerPipe() : socket_(true, true) {}

  void Adopt(int fd) { socket_.Adopt(fd); }

  std::int64_t Read(void* buffer, std::int64_t length) override {
    rzfoundation::data::CheckBuffer(buffer, length);
    return socket_.Read(buffer, length, nullptr);
  }
  std::int64_t Write(const void* buffer, std::int64_t length) override {
    rzfoundation::data::CheckBuffer(buffer, length);
    return socket_.Write(buffer, length, nullptr);
  }
  void Flush() override {}
  void Close() override { socket_.Close(); }
  // The socket's descriptor as a handle value.
  void* GetHandle() const override {
    return reinterpret_cast<void*>(static_cast<std::intptr_t>(socket_.Descriptor()));
  }

 private:
  io::ConnectedSocket socket_;
};

}  // namespace

io::IRZChannel* AdoptServerPipe(void* handle) {
  rzfoundation::RZRef<SocketServerPipe> pipe;
  try {
    pipe.Reset(new SocketServerPipe);
  } catch (...) {
    ::CloseHandle(handle);
    throw;
  }
  // The instance itself has served its purpose: the socket carries the
  // connection from here on.
  const int fd = ::PlatformTakePipeSocket(handle);
  const DWORD code = ::GetLastError();
  ::CloseHandle(handle);
  if (fd < 0) rzfoundation::system::RaiseSystemError("PlatformTakePipeSocket", code);
  pipe->Adopt(fd);
  return pipe.AutoRelease();
}

}  // namespace agent
}  // namespace hestal
}  // namespace kwex
