#include "agent/client_peer.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>

namespace kwex {
namespace hestal {
namespace agent {

bool OwnUserAt(rzfoundation::io::IRZChannel* channel) {
  // The channel's handle is the connected socket's descriptor.
  const auto descriptor = static_cast<int>(reinterpret_cast<std::intptr_t>(channel->GetHandle()));
  ucred peer = {};
  socklen_t size = sizeof peer;
  if (::getsockopt(descriptor, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0) return false;
  return size == sizeof peer && peer.uid == ::geteuid();
}

}  // namespace agent
}  // namespace hestal
}  // namespace kwex
