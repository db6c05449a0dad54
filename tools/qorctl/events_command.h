// "qorctl events": RegisterForEvents, each event printed as it arrives.
#ifndef TOOLS_QORCTL_EVENTS_COMMAND_H_
#define TOOLS_QORCTL_EVENTS_COMMAND_H_

#include "tools/qorctl/command.h"

namespace qorctl {

extern const Command kEventsCommand;

}  // namespace qorctl

#endif  // TOOLS_QORCTL_EVENTS_COMMAND_H_
