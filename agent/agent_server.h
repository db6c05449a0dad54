// AgentServer: serves the agent's two pipes. Each client that connects is
// served on a thread of its own while an instance of its pipe goes on
// listening. The server runs until it is stopped, or until it has had no
// connection for its idle time.
#ifndef AGENT_AGENT_SERVER_H_
#define AGENT_AGENT_SERVER_H_

#include <atomic>
#include <cstdint>
#include <string>

#include "agent/agent_options.h"
#include "agent/call_dispatcher.h"
#include "agent/connection_tracker.h"
#include "agent/control_handlers.h"
#include "agent/event_queues.h"
#include "agent/pipe_endpoint.h"
#include "foundation/base/ref.h"
#include "foundation/data/mutable_list.h"

namespace kwex {
namespace hestal {
namespace agent {

class AgentServer final : public rzfoundation::IRZType, public IStoppable {
 public:
  enum class Outcome {
    // The idle time passed without a connection.
    kIdle,
    kStopped,
    // Another server has a pipe of the agent: it was not served here.
    kAlreadyServed,
  };

  // Autoreleased; nothing is opened before Run.
  static AgentServer* Create(const AgentOptions& options);

  // Opens both pipes unless they are open already, so that clients can
  // connect from then on; false when another server has one of them. Raises
  // what keeps a pipe from being served otherwise.
  bool Listen();
  // Listens, then serves on the calling thread. When it returns, the pipes
  // are closed and every connection's thread has ended.
  Outcome Run();
  // From any thread, also before Run: Run ends its connections and returns.
  void Stop() override;
  // For the help: the calls the server answers, with the services of
  // "qor.invoke", one a line indented by indent.
  std::string DescribeCalls(const std::string& indent) const { return calls_->Describe(indent); }

 private:
  explicit AgentServer(const AgentOptions& options);

  Outcome Serve();
  // Seconds without a connection after which the agent ends, 0 for never.
  double IdleLimit() const;
  // Starts the thread of a client that has connected to endpoint.
  void Accept(PipeEndpoint* endpoint);
  // Forgets the threads that have ended.
  void PruneThreads();
  // Closes the pipes, ends every connection and waits for their threads.
  void Shutdown();

  const AgentOptions options_;
  const rzfoundation::RZRef<EventQueues> queues_;
  const rzfoundation::RZRef<ConnectionTracker> tracker_;
  const rzfoundation::RZRef<CallDispatcher> calls_;
  // Of the connections' threads; touched by the thread in Run only.
  const rzfoundation::RZRef<rzfoundation::data::IRZMutableList> threads_;
  rzfoundation::RZRef<PipeEndpoint> control_;
  rzfoundation::RZRef<PipeEndpoint> main_;
  std::int32_t connectionCount_;
  std::atomic<bool> stopping_;
};

}  // namespace agent
}  // namespace hestal
}  // namespace kwex

#endif  // AGENT_AGENT_SERVER_H_
