// ConnectionTracker: the connections the agent serves at the moment, so
// that it knows how long it has been idle and can cut every connection when
// it stops. Connections are added by the thread that accepts them and
// removed by the threads that serve them.
#ifndef AGENT_CONNECTION_TRACKER_H_
#define AGENT_CONNECTION_TRACKER_H_

#include <chrono>
#include <cstdint>

#include "foundation/base/ref.h"
#include "foundation/base/type.h"
#include "foundation/data/mutable_list.h"
#include "foundation/io/channel.h"
#include "foundation/io/pipe_listener.h"

namespace kwex {
namespace hestal {
namespace agent {

class ConnectionTracker final : public rzfoundation::IRZType {
 public:
  // Autoreleased, idle from now on.
  static ConnectionTracker* Create();

  void Add(rzfoundation::io::IRZChannel* channel);
  // The last one to go sets the wake and starts the idle time.
  void Remove(rzfoundation::io::IRZChannel* channel);
  std::int32_t GetCount() const;
  // True once a connection has been added.
  bool HasServed() const;
  // How many milliseconds may pass before the agent has been idle for
  // idleSeconds: 0 once it has, the wait without limit while connections are
  // open or when idleSeconds is 0.
  std::uint32_t IdleWait(double idleSeconds) const;
  // Closes the channel of every connection, so that their threads end.
  void CloseAll();
  // Borrowed: what ends the accepting thread's wait.
  rzfoundation::io::ListenerWake* GetWake() const { return wake_.Get(); }

 private:
  ConnectionTracker();

  const rzfoundation::RZRef<rzfoundation::data::IRZMutableList> channels_;
  std::chrono::steady_clock::time_point idleSince_;
  bool served_;
  const rzfoundation::RZRef<rzfoundation::io::ListenerWake> wake_;
};

}  // namespace agent
}  // namespace hestal
}  // namespace kwex

#endif  // AGENT_CONNECTION_TRACKER_H_
