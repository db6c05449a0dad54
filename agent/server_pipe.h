// ServerPipe: the agent's end of one client's connection, a channel over a
// connected server instance of a pipe. Its transfers are overlapped, so that
// Close from another thread ends one that waits for the client.
#ifndef AGENT_SERVER_PIPE_H_
#define AGENT_SERVER_PIPE_H_

#include <atomic>
#include <cstdint>

#include "foundation/io/channel.h"

namespace kwex {
namespace hestal {
namespace agent {

class ServerPipe final : public rzfoundation::io::IRZChannel {
 public:
  // Autoreleased; takes over the handle of an instance that has its client.
  static ServerPipe* Adopt(void* handle);

  ~ServerPipe() override;

  // What one transfer brought; 0 once the client has closed its end.
  std::int64_t Read(void* buffer, std::int64_t length) override;
  // Writes everything; raises the system error when the client has gone.
  std::int64_t Write(const void* buffer, std::int64_t length) override;
  void Flush() override;
  // Closes the handle once; later transfers fail with the invalid handle
  // error.
  void Close() override;
  void* GetHandle() const override;

 private:
  explicit ServerPipe(void* handle);

  // The result code of a transfer that started with startCode, once it has
  // ended.
  std::uint32_t Complete(std::uint32_t startCode, void* handle, void* record,
                         std::uint32_t* transferred);

  void* readEvent_;
  void* writeEvent_;
  std::atomic<void*> handle_;
};

}  // namespace agent
}  // namespace hestal
}  // namespace kwex

#endif  // AGENT_SERVER_PIPE_H_
