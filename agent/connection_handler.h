// ConnectionHandler: serves one client on a thread of its own. The client
// opens with the stream tag "RZNC" and protocol 300, which the agent sends
// back, and with its handshake map, answered with the agent's; then each
// request [call, parameters] is answered through the dispatcher, until the
// client sends the null value or goes. A client that opens otherwise is
// dropped, and so is one whose message outgrows the limits, after an error
// with the reason MessageLimit::kReason. The server closes a connection
// whose opening (tag and handshake) has not come in time.
#ifndef AGENT_CONNECTION_HANDLER_H_
#define AGENT_CONNECTION_HANDLER_H_

#include <atomic>
#include <cstdint>

#include "agent/call_dispatcher.h"
#include "agent/connection_tracker.h"
#include "agent/message_limit.h"
#include "foundation/base/ref.h"
#include "foundation/io/buffered_reader.h"
#include "foundation/io/channel.h"
#include "foundation/io/serializer.h"
#include "foundation/thread/runnable.h"

namespace kwex {
namespace hestal {
namespace agent {

class ConnectionHandler final : public rzfoundation::thread::IRZRunnable {
 public:
  // Autoreleased. number and pipeName name the connection in the log.
  static ConnectionHandler* Create(rzfoundation::io::IRZChannel* channel, std::int32_t number,
                                   const rzfoundation::data::IRZString* pipeName,
                                   CallDispatcher* calls, ConnectionTracker* tracker,
                                   const MessageLimits& limits);

  // Closes the channel and leaves the tracker at the end, whatever happened.
  void Run() override;

  // From any thread: whether the client has opened the connection (its tag
  // and handshake answered), or the connection has ended.
  bool HasOpened() const { return opened_.load(); }
  // Borrowed.
  rzfoundation::io::IRZChannel* GetChannel() const { return channel_.Get(); }

 private:
  ConnectionHandler(rzfoundation::io::IRZChannel* channel, std::int32_t number,
                    const rzfoundation::data::IRZString* pipeName, CallDispatcher* calls,
                    ConnectionTracker* tracker, const MessageLimits& limits);

  void Serve();
  // The next message, autoreleased; null when it was refused for its size,
  // which the client has been told.
  rzfoundation::IRZType* ReadMessage(rzfoundation::io::Serializer* serializer, MessageLimit* limit);
  // False, with a line in the log, for a client that does not speak the
  // protocol.
  bool ExchangeTag(rzfoundation::io::BufferedReader* reader, rzfoundation::io::IRZChannel* writer);

  const rzfoundation::RZRef<rzfoundation::io::IRZChannel> channel_;
  const std::int32_t number_;
  const rzfoundation::RZRef<rzfoundation::data::IRZString> pipeName_;
  const rzfoundation::RZRef<CallDispatcher> calls_;
  const rzfoundation::RZRef<ConnectionTracker> tracker_;
  const MessageLimits limits_;
  std::atomic<bool> opened_;
};

}  // namespace agent
}  // namespace hestal
}  // namespace kwex

#endif  // AGENT_CONNECTION_HANDLER_H_
