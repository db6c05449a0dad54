// "qorctl agent status" and "qorctl agent stop": the reference agent's own
// calls "yav.status" and "yav.shutdown", sent straight to its control pipe.
#ifndef TOOLS_QORCTL_AGENT_COMMAND_H_
#define TOOLS_QORCTL_AGENT_COMMAND_H_

#include "tools/qorctl/command.h"

namespace qorctl {

extern const Command kAgentCommand;

}  // namespace qorctl

#endif  // TOOLS_QORCTL_AGENT_COMMAND_H_
