// ServerPipeChannel: the server end of a connected pipe (io::AdoptServerPipe)
// as the test agent uses it: what it reads is recorded, and a transfer that
// the agent's stop ends (Stop closes the connections, which ends a waiting
// transfer at once) fails as stopped.
#ifndef TESTS_SUPPORT_SERVER_PIPE_CHANNEL_H_
#define TESTS_SUPPORT_SERVER_PIPE_CHANNEL_H_

#include <cstdint>
#include <string>

#include "foundation/base/ref.h"
#include "foundation/io/channel.h"

namespace test_agent {

class ServerPipeChannel final : public rzfoundation::io::IRZChannel {
 public:
  // Retains connection; stopEvent is borrowed. Every byte read is appended
  // to wire, which must outlive the channel.
  ServerPipeChannel(rzfoundation::io::IRZChannel* connection, void* stopEvent, std::string* wire);
  ~ServerPipeChannel() override;

  // 0 once the client has closed its end. A stop raises RZException "agent
  // stopped", a failed transfer its own exception.
  std::int64_t Read(void* buffer, std::int64_t length) override;
  // Writes everything, as Read fails.
  std::int64_t Write(const void* buffer, std::int64_t length) override;
  void Flush() override;
  // What was sent stays readable for the client; later transfers fail.
  void Close() override;
  void* GetHandle() const override;

 private:
  // Raises "agent stopped" once the stop event is set.
  void CheckStopped() const;

  const rzfoundation::RZRef<rzfoundation::io::IRZChannel> connection_;
  void* const stopEvent_;
  std::string* const wire_;
};

}  // namespace test_agent

#endif  // TESTS_SUPPORT_SERVER_PIPE_CHANNEL_H_
