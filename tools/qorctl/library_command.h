// What the commands that call the client library share: reading their
// command line, loading the library (option --library=PATH), and reporting
// what failed with what to try.
#ifndef TOOLS_QORCTL_LIBRARY_COMMAND_H_
#define TOOLS_QORCTL_LIBRARY_COMMAND_H_

#include <cstddef>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "tools/qorctl/arguments.h"
#include "tools/qorctl/client_library.h"
#include "tools/qorctl/command.h"

namespace qorctl {

struct LibraryCall {
  const ClientExports& library;
  const Arguments& arguments;
  const CommandLine& line;
  std::FILE* out;
  std::FILE* err;
};

// Reads line against options (--library is added), requires exactly
// operandCount operands, loads the library and runs body with it, whose
// result is the exit code. name is the command as the user typed it
// ("identity token"). A command line it cannot use exits 2, a library that
// does not load 1.
int RunWithLibrary(const char* name, const CommandLine& line, std::vector<OptionSpec> options,
                   std::size_t operandCount, std::FILE* out, std::FILE* err,
                   const std::function<int(const LibraryCall&)>& body);

// "qorctl NAME: message" and the help hint on err; exit code 2.
int ReportUsageError(std::FILE* err, const char* name, const std::string& message);
// "qorctl NAME: message" on err; exit code 1.
int ReportFailure(std::FILE* err, const char* name, const std::string& message);

}  // namespace qorctl

#endif  // TOOLS_QORCTL_LIBRARY_COMMAND_H_
