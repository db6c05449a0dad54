// "qorctl --version": the versions of qorctl and of the library it loads.
#ifndef TOOLS_QORCTL_VERSION_COMMAND_H_
#define TOOLS_QORCTL_VERSION_COMMAND_H_

#include "tools/qorctl/command.h"

namespace qorctl {

extern const Command kVersionCommand;

}  // namespace qorctl

#endif  // TOOLS_QORCTL_VERSION_COMMAND_H_
