// "qorctl terminate": Terminate and Terminate2.
#ifndef TOOLS_QORCTL_TERMINATE_COMMAND_H_
#define TOOLS_QORCTL_TERMINATE_COMMAND_H_

#include "tools/qorctl/command.h"

namespace qorctl {

extern const Command kTerminateCommand;

}  // namespace qorctl

#endif  // TOOLS_QORCTL_TERMINATE_COMMAND_H_
