// "qorctl dispatch": DispatchEvent.
#ifndef TOOLS_QORCTL_DISPATCH_COMMAND_H_
#define TOOLS_QORCTL_DISPATCH_COMMAND_H_

#include "tools/qorctl/command.h"

namespace qorctl {

extern const Command kDispatchCommand;

}  // namespace qorctl

#endif  // TOOLS_QORCTL_DISPATCH_COMMAND_H_
