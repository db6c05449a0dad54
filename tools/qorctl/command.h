// One qorctl command: its name, its help, and the function that runs it.
#ifndef TOOLS_QORCTL_COMMAND_H_
#define TOOLS_QORCTL_COMMAND_H_

#include <cstdio>
#include <string>
#include <vector>

namespace qorctl {

// What follows the command's name on the command line. "--json" and
// "--help" are taken out by main before the command runs.
struct CommandLine {
  std::vector<std::string> arguments;
  bool json = false;
};

// The exit code: 0 on success, 1 when the work failed, 2 for a command line
// the command cannot use. Results go to out; errors, which name what failed
// and what to try, go to err.
using CommandFunction = int (*)(const CommandLine& line, std::FILE* out, std::FILE* err);

struct Command {
  const char* name;
  // One line for the command list.
  const char* summary;
  // The whole text of "qorctl NAME --help". It may end with examples, from
  // a line that starts "example: " on: each line that begins with "qorctl"
  // there begins one, and other lines continue it. Every example works as
  // written, double quotes and all, against the reference agent (the tools
  // tests run each).
  const char* help;
  CommandFunction run;
};

}  // namespace qorctl

#endif  // TOOLS_QORCTL_COMMAND_H_
