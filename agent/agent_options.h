// AgentOptions: what the agent's command line can change, and its parsing.
//
//   --hold-time=SECONDS     how long a poll for events waits (25; 0: until an
//                           event comes)
//   --idle-exit=SECONDS     how long the agent runs on without connections
//                           (600; 0: for ever)
//   --start-wait=SECONDS    how long it waits at least for its first client
//                           (10)
//   --control-pipe=NAME     the full pipe names, in place of the user's
//   --main-pipe=NAME
//   --log-file=PATH         standard error appended to this file
//   --verbose               a line for every call as well
//
// Each option that takes a value may also have it in the next argument.
// The client library starts the agent with one argument of its choosing
// ("-launchedbykwex" unless configured otherwise), so an argument that is no
// option is ignored with a warning rather than refused.
#ifndef AGENT_AGENT_OPTIONS_H_
#define AGENT_AGENT_OPTIONS_H_

#include "foundation/base/ref.h"
#include "foundation/data/list.h"
#include "foundation/data/string.h"

namespace kwex {
namespace hestal {
namespace agent {

struct AgentOptions {
  double holdTime = 25;
  double idleTime = 600;
  // Until its first client comes the agent waits at least this long, however
  // short the idle time: a launcher tries its pipe about once a second, later
  // on a busy machine.
  double startWait = 10;
  rzfoundation::RZRef<rzfoundation::data::IRZString> controlPipe;
  rzfoundation::RZRef<rzfoundation::data::IRZString> mainPipe;
  // Null: standard error stays as the agent was started with.
  rzfoundation::RZRef<rzfoundation::data::IRZString> logFile;
  bool verbose = false;
};

// The options of arguments, the strings that follow the program's name. Pipes
// not named are those of the current user. A bad option raises
// RZIllegalArgument naming it.
AgentOptions ParseAgentOptions(const rzfoundation::data::IRZList* arguments);

}  // namespace agent
}  // namespace hestal
}  // namespace kwex

#endif  // AGENT_AGENT_OPTIONS_H_
