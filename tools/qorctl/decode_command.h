// "qorctl decode": a captured byte stream printed as the value tree the
// serializer reads from it.
#ifndef TOOLS_QORCTL_DECODE_COMMAND_H_
#define TOOLS_QORCTL_DECODE_COMMAND_H_

#include "tools/qorctl/command.h"

namespace qorctl {

extern const Command kDecodeCommand;

}  // namespace qorctl

#endif  // TOOLS_QORCTL_DECODE_COMMAND_H_
