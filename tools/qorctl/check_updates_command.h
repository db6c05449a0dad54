// "qorctl check-updates": CheckForUpdates.
#ifndef TOOLS_QORCTL_CHECK_UPDATES_COMMAND_H_
#define TOOLS_QORCTL_CHECK_UPDATES_COMMAND_H_

#include "tools/qorctl/command.h"

namespace qorctl {

extern const Command kCheckUpdatesCommand;

}  // namespace qorctl

#endif  // TOOLS_QORCTL_CHECK_UPDATES_COMMAND_H_
