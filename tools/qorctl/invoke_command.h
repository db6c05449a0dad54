// "qorctl invoke": Invoke, or InvokeAsync and its callback.
#ifndef TOOLS_QORCTL_INVOKE_COMMAND_H_
#define TOOLS_QORCTL_INVOKE_COMMAND_H_

#include "tools/qorctl/command.h"

namespace qorctl {

extern const Command kInvokeCommand;

}  // namespace qorctl

#endif  // TOOLS_QORCTL_INVOKE_COMMAND_H_
