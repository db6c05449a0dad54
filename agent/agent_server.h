// AgentServer: serves the agent's two pipes. Each client that connects is
// served on a thread of its own while its pipe goes on listening. The server
// runs until it is stopped, or until it has had no connection for its idle
// time; a client it fails to accept (no descriptors left, a thread that
// cannot start) costs a line in the log and a short pause, never the
// server. A client that has not opened its connection within the opening
// time of its accept (AgentOptions::openingTime) is cut off.
#ifndef AGENT_AGENT_SERVER_H_
#define AGENT_AGENT_SERVER_H_

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <string>

#include "agent/agent_options.h"
#include "agent/call_dispatcher.h"
#include "agent/connection_handler.h"
#include "agent/connection_tracker.h"
#include "agent/control_handlers.h"
#include "agent/event_queues.h"
#include "foundation/base/ref.h"
#include "foundation/data/mutable_list.h"
#include "foundation/io/pipe_listener.h"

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
  // From any thread, also before Run, and on Linux from a signal handler (it
  // only sets a flag and the wake): Run ends its connections and returns.
  void Stop() override;
  // For the help: the calls the server answers, with the services of
  // "qor.invoke", one a line indented by indent.
  std::string DescribeCalls(const std::string& indent) const { return calls_->Describe(indent); }

  // Seconds the server pauses after a failed accept, so that a lack of
  // descriptors does not turn into a busy loop while connections end.
  static constexpr double kAcceptBackOff = 0.1;

 private:
  explicit AgentServer(const AgentOptions& options);

  Outcome Serve();
  // Seconds without a connection after which the agent ends, 0 for never.
  double IdleLimit() const;
  // Starts the thread of a client that has connected to listener.
  void Accept(rzfoundation::io::PipeListener* listener);
  // Closes the connections whose opening is late; the milliseconds until
  // the next one is due, thread::kInfiniteWait for none.
  std::uint32_t CutLateOpenings();
  // Forgets the threads that have ended.
  void PruneThreads();
  // Closes the pipes, ends every connection and waits for their threads.
  void Shutdown();

  const AgentOptions options_;
  const rzfoundation::RZRef<EventQueues> queues_;
  const rzfoundation::RZRef<ConnectionTracker> tracker_;
  const rzfoundation::RZRef<CallDispatcher> calls_;
  // A connection whose opening is awaited, in the order of accepts and so
  // of their deadlines.
  struct Opening {
    rzfoundation::RZRef<ConnectionHandler> handler;
    std::chrono::steady_clock::time_point deadline;
  };

  // Of the connections' threads; touched by the thread in Run only.
  const rzfoundation::RZRef<rzfoundation::data::IRZMutableList> threads_;
  // The count of threads_ at which Accept prunes it next: twice what the
  // last pruning left, so that each accept costs the same on average however
  // many connections are open. Touched by the thread in Run only.
  std::int32_t pruneAt_;
  // Touched by the thread in Run only.
  std::deque<Opening> openings_;
  rzfoundation::RZRef<rzfoundation::io::PipeListener> control_;
  rzfoundation::RZRef<rzfoundation::io::PipeListener> main_;
  std::int32_t connectionCount_;
  std::atomic<bool> stopping_;
};

}  // namespace agent
}  // namespace hestal
}  // namespace kwex

#endif  // AGENT_AGENT_SERVER_H_
