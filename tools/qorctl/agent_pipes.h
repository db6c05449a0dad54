// The names of the agent's pipes of the current user, for the commands that
// talk to a pipe themselves rather than through the client library.
#ifndef TOOLS_QORCTL_AGENT_PIPES_H_
#define TOOLS_QORCTL_AGENT_PIPES_H_

#include <string>

namespace qorctl {

// "\\.\pipe\com.zirvo.qor-QX5-<user>", UTF-8.
std::string MainPipeName();
// "\\.\pipe\com.zirvo.qor.ctrl-QX5-<user>".
std::string ControlPipeName();

}  // namespace qorctl

#endif  // TOOLS_QORCTL_AGENT_PIPES_H_
