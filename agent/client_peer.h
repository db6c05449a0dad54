// ChannelPeer: the client at the far end of a connection the agent has
// accepted, as the system tells it. On Linux the user of the connected
// socket's peer (SO_PEERCRED); on Windows the user of the process that the
// pipe names as its client (GetNamedPipeClientProcessId, then that
// process's token). One implementation of OwnUserAt per system.
//
// The pipes are the user's own already (a folder and sockets only the user
// may open on Linux, an owner-only security on Windows), so a stranger
// reaches one only where those do not hold: a client whose rights pass over
// them (root, an administrator or the system account), a pipe named with
// --control-pipe or --main-pipe where others may open it, or a connected
// handle that has been passed on. The check keeps the agent's own calls
// from those as well.
#ifndef AGENT_CLIENT_PEER_H_
#define AGENT_CLIENT_PEER_H_

#include "agent/call_handler.h"
#include "foundation/io/channel.h"

namespace kwex {
namespace hestal {
namespace agent {

// Whether the client of channel, an accepted connection's channel, runs as
// the agent's user; false when the system cannot tell.
bool OwnUserAt(rzfoundation::io::IRZChannel* channel);

class ChannelPeer final : public IClientPeer {
 public:
  // channel: borrowed, for the life of the peer.
  explicit ChannelPeer(rzfoundation::io::IRZChannel* channel) : channel_(channel) {}

  // Asks the system the first time only.
  bool IsOwnUser() override {
    if (known_ == Known::kNotYet) known_ = OwnUserAt(channel_) ? Known::kOwn : Known::kStranger;
    return known_ == Known::kOwn;
  }

 private:
  enum class Known { kNotYet, kOwn, kStranger };

  rzfoundation::io::IRZChannel* const channel_;
  Known known_ = Known::kNotYet;
};

}  // namespace agent
}  // namespace hestal
}  // namespace kwex

#endif  // AGENT_CLIENT_PEER_H_
