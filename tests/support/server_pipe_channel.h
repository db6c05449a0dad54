// ServerPipeChannel: the server end of a connected named pipe as a channel,
// for the test agent. Every wait for a transfer also ends when the agent's
// stop event is set, so that stopping the agent ends its connections.
#ifndef TESTS_SUPPORT_SERVER_PIPE_CHANNEL_H_
#define TESTS_SUPPORT_SERVER_PIPE_CHANNEL_H_

#include <cstdint>
#include <string>

#include "foundation/io/channel.h"

namespace test_agent {

class ServerPipeChannel final : public rzfoundation::io::IRZChannel {
 public:
  // Takes over pipe; stopEvent is borrowed. Every byte read is appended to
  // wire, which must outlive the channel.
  ServerPipeChannel(void* pipe, void* stopEvent, std::string* wire);
  ~ServerPipeChannel() override;

  // 0 once the client has closed its end. A stop raises RZException "agent
  // stopped", a failed transfer RZException naming its code.
  std::int64_t Read(void* buffer, std::int64_t length) override;
  // Writes everything, as Read fails.
  std::int64_t Write(const void* buffer, std::int64_t length) override;
  void Flush() override;
  // What was sent stays readable for the client; later transfers fail.
  void Close() override;
  void* GetHandle() const override;

 private:
  // The bytes moved, or raises.
  std::uint32_t Transfer(void* buffer, std::uint32_t length, bool write);

  void* pipe_;
  void* const stopEvent_;
  void* const event_;
  std::string* const wire_;
};

}  // namespace test_agent

#endif  // TESTS_SUPPORT_SERVER_PIPE_CHANNEL_H_
