// "qorctl call": any call sent straight to the agent's pipe with a
// parameter map, and the result map printed; for debugging an agent.
#ifndef TOOLS_QORCTL_CALL_COMMAND_H_
#define TOOLS_QORCTL_CALL_COMMAND_H_

#include "tools/qorctl/command.h"

namespace qorctl {

extern const Command kCallCommand;

}  // namespace qorctl

#endif  // TOOLS_QORCTL_CALL_COMMAND_H_
