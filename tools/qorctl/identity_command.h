// "qorctl identity": the five identity exports.
#ifndef TOOLS_QORCTL_IDENTITY_COMMAND_H_
#define TOOLS_QORCTL_IDENTITY_COMMAND_H_

#include "tools/qorctl/command.h"

namespace qorctl {

extern const Command kIdentityCommand;

}  // namespace qorctl

#endif  // TOOLS_QORCTL_IDENTITY_COMMAND_H_
