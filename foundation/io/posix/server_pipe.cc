#include "foundation/io/server_pipe.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>

#include "foundation/base/ref.h"
#include "foundation/data/checks.h"
#include "foundation/io/posix/connected_socket.h"

namespace rzfoundation {
namespace io {

namespace {

// SocketServerPipe: blocking transfers on the connected socket, without a
// time-out: the server waits for its client as long as the client stays.
class SocketServerPipe final : public IRZChannel {
 public:
  SocketServerPipe() : socket_(true, true) {}

  void Adopt(int fd) { socket_.Adopt(fd); }

  std::int64_t Read(void* buffer, std::int64_t length) override {
    data::CheckBuffer(buffer, length);
    return socket_.Read(buffer, length, nullptr);
  }
  std::int64_t Write(const void* buffer, std::int64_t length) override {
    data::CheckBuffer(buffer, length);
    return socket_.Write(buffer, length, nullptr);
  }
  void Flush() override {}
  void Close() override { socket_.Close(); }
  // The socket's descriptor as a handle value.
  void* GetHandle() const override {
    return reinterpret_cast<void*>(static_cast<std::intptr_t>(socket_.Descriptor()));
  }

 private:
  ConnectedSocket socket_;
};

}  // namespace

IRZChannel* AdoptServerPipe(void* connection) {
  const auto fd = static_cast<int>(reinterpret_cast<std::intptr_t>(connection));
  RZRef<SocketServerPipe> pipe;
  try {
    pipe.Reset(new SocketServerPipe);
  } catch (...) {
    shutdown(fd, SHUT_RDWR);
    close(fd);
    throw;
  }
  pipe->Adopt(fd);
  return pipe.AutoRelease();
}

}  // namespace io
}  // namespace rzfoundation
