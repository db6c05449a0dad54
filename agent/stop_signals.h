// The signals that end the agent in order, one implementation per system: on
// Linux SIGTERM and SIGINT stop the server, whose orderly end gives up its
// pipes (their socket files removed) and its pid file, as the idle exit
// does. On Windows the agent runs detached, without a console whose events
// could end it, and nothing is installed.
#ifndef AGENT_STOP_SIGNALS_H_
#define AGENT_STOP_SIGNALS_H_

#include "agent/agent_server.h"

namespace kwex {
namespace hestal {
namespace agent {

// Until the scope ends, the signals stop server (borrowed, which outlives
// the scope). One at a time in the process.
class StopSignals {
 public:
  explicit StopSignals(AgentServer* server);
  ~StopSignals();

  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;
};

}  // namespace agent
}  // namespace hestal
}  // namespace kwex

#endif  // AGENT_STOP_SIGNALS_H_
