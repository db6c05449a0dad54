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
#include "tools/qorctl/failure_report.h"

namespace qorctl {

struct LibraryCall {
  const ClientExports& library;
  const Arguments& arguments;
  const CommandLine& line;
  std::FILE* out;
  // Failures go through it; with --json it quotes the library's ERROR line.
  const FailureReport& report;
};

// Reads line against options (--library is added), requires exactly
// operandCount operands, loads the library and runs body with it, whose
// result is the exit code. name is the command as the user typed it
// ("identity token"). A command line it cannot use exits 2, a library that
// does not load 1. With --json, standard error is captured from the load
// of the library to the end of body (StandardErrorCapture).
int RunWithLibrary(const char* name, const CommandLine& line, std::vector<OptionSpec> options,
                   std::size_t operandCount, std::FILE* out, std::FILE* err,
                   const std::function<int(const LibraryCall&)>& body);

}  // namespace qorctl

#endif  // TOOLS_QORCTL_LIBRARY_COMMAND_H_
