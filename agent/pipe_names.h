// The names of the agent's two pipes for a user: the control pipe (events,
// update checks, identity) and the main pipe (invocations).
#ifndef AGENT_PIPE_NAMES_H_
#define AGENT_PIPE_NAMES_H_

#include "foundation/data/string.h"

namespace kwex {
namespace hestal {
namespace agent {

// "\\.\pipe\com.zirvo.qor.ctrl-QX5-<user>", autoreleased.
rzfoundation::data::IRZString* ControlPipeName(const rzfoundation::data::IRZString* user);
// "\\.\pipe\com.zirvo.qor-QX5-<user>", autoreleased.
rzfoundation::data::IRZString* MainPipeName(const rzfoundation::data::IRZString* user);

}  // namespace agent
}  // namespace hestal
}  // namespace kwex

#endif  // AGENT_PIPE_NAMES_H_
