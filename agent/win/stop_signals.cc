#include "agent/stop_signals.h"

namespace kwex {
namespace hestal {
namespace agent {

StopSignals::StopSignals(AgentServer* /*server*/) {}

StopSignals::~StopSignals() = default;

}  // namespace agent
}  // namespace hestal
}  // namespace kwex
