// AgentOptions: what the agent's command line can change, and its parsing.
//
//   --hold=SECONDS          how long a poll for events waits (25; 0: until an
//                           event comes); --hold-time is the older spelling
//   --idle-exit=SECONDS     how long the agent runs on without connections
//                           (600; 0: for ever)
//   --start-wait=SECONDS    how long it waits at least for its first client
//                           (10)
//   --max-message-bytes=BYTES  the most the agent reads of one message
//                           from a client (64 MiB; 0: no limit)
//   --max-message-items=COUNT  the most values one message holds inside its
//                           lists and maps, a map's key and value one each
//                           (256 Ki; 0: no limit); a message beyond either is
//                           answered with the error "kMessageTooLarge" and
//                           its connection closed (message_limit.h)
//   --opening-time=SECONDS  how long a client has from its connection to the
//                           end of its opening, the stream tag and the
//                           handshake, before the agent cuts it off (15)
//   --control-pipe=NAME     the full pipe names, in place of the user's
//   --main-pipe=NAME
//   --log-file=PATH         standard error appended to this file
//   --pid-file=PATH         the agent's process id in decimal and a newline,
//                           written once both pipes listen; removed when the
//                           agent ends (none)
//   --verbose               a line for every call as well
//   --config=FILE           the options that FILE holds, applied where this
//                           argument stands
//   --help                  every option with its default and its form in a
//                           config file, then the calls the agent answers
//                           with the services of "qor.invoke" and their
//                           functions; the agent then ends with 0
//
// Each option that takes a value may also have it in the next argument. A
// relative PATH is taken from the folder the agent was started in: once its
// options are read, the agent moves to the folder of its executable.
//
// A config file holds the same options, one a line, without the leading
// dashes: name=value, or the bare name of a flag. The value is the rest of
// the line as it stands, blanks and all (a CR before the line's end is
// dropped). Blank lines and lines beginning with '#' are skipped; a config
// file names no other config file:
//
//   # the agent of one test
//   idle-exit=1
//   hold=0.5
//   pid-file=C:\Temp\rz tests\agent.pid
//   verbose
//
// The client library starts the agent with one argument of its choosing
// ("-launchedbykwex" unless configured otherwise; "--config=FILE" carries any
// number of options in that one argument), so an argument that is no option
// is ignored with a warning rather than refused. A line of a config file
// that is no option is refused.
#ifndef AGENT_AGENT_OPTIONS_H_
#define AGENT_AGENT_OPTIONS_H_

#include <cstdint>
#include <string>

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
  std::int64_t maxMessageBytes = std::int64_t{64} << 20;
  // Each item becomes an object of up to about 200 bytes (an empty map
  // with its place in a list), so that this bounds the objects of a
  // message to about 50 MiB, near what its bytes may take.
  std::int64_t maxMessageItems = std::int64_t{1} << 18;
  // A client of the library sends its tag and handshake at once, so only a
  // stalled or hostile client takes longer; the cut keeps idle clients from
  // holding the agent's descriptors and threads for ever.
  double openingTime = 15;
  rzfoundation::RZRef<rzfoundation::data::IRZString> controlPipe;
  rzfoundation::RZRef<rzfoundation::data::IRZString> mainPipe;
  // Null: standard error stays as the agent was started with.
  rzfoundation::RZRef<rzfoundation::data::IRZString> logFile;
  // Null: no file tells the agent's process id.
  rzfoundation::RZRef<rzfoundation::data::IRZString> pidFile;
  bool verbose = false;
  // Set by --help: the agent prints AgentOptionsHelp and serves nothing.
  bool help = false;
};

// The options of arguments, the strings that follow the program's name. Pipes
// not named are those of the current user. A bad option raises
// RZIllegalArgument naming it; a bad line of a config file, or one that
// cannot be read, raises it naming the file and the line.
AgentOptions ParseAgentOptions(const rzfoundation::data::IRZList* arguments);

// What --help prints: every option with its default and its config-file
// form, lines ending in LF.
std::string AgentOptionsHelp();

}  // namespace agent
}  // namespace hestal
}  // namespace kwex

#endif  // AGENT_AGENT_OPTIONS_H_
