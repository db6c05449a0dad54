#include "agent/stop_signals.h"

#include <signal.h>

#include <atomic>

namespace kwex {
namespace hestal {
namespace agent {

namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT};

// Borrowed; read by the handler, which may run on any thread.
std::atomic<AgentServer*> stopped_server{nullptr};

// Stop only sets a flag and writes to the wake's descriptor: both safe in a
// signal handler.
void StopServer(int /*signal*/) {
  if (AgentServer* server = stopped_server.load()) server->Stop();
}

}  // namespace

StopSignals::StopSignals(AgentServer* server) {
  stopped_server = server;
  struct sigaction action = {};
  action.sa_handler = &StopServer;
  // Calls that the signal meets go on; the server's own wait is ended by
  // the wake.
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  for (int signal : kSignals) sigaction(signal, &action, nullptr);
}

StopSignals::~StopSignals() {
  struct sigaction action = {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  for (int signal : kSignals) sigaction(signal, &action, nullptr);
  stopped_server = nullptr;
}

}  // namespace agent
}  // namespace hestal
}  // namespace kwex
