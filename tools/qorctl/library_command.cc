/*
 * Prepares what a library command needs and hands it to the command's body, whose result becomes
 * the exit code. Parsing and the operand count come first, so a command line in error exits 2
 * without loading anything.
 */
#include "tools/qorctl/library_command.h"

namespace qorctl {

int ReportUsageError(std::FILE* err, const char* name, const std::string& message) {
  std::fprintf(err, "qorctl %s: %s\nTry \"qorctl %s --help\".\n", name, message.c_str(), name);
  return 2;
}

int ReportFailure(std::FILE* err, const char* name, const std::string& message) {
  std::fprintf(err, "qorctl %s: %s\n", name, message.c_str());
  return 1;
}

int RunWithLibrary(const char* name, const CommandLine& line, std::vector<OptionSpec> options,
                   std::size_t operandCount, std::FILE* out, std::FILE* err,
                   const std::function<int(const LibraryCall&)>& body) {
  // options is this call's own copy, so adding to it leaves the caller's list alone.
  options.push_back({"library", true});
  Arguments arguments;
  std::string error;
  if (!arguments.Parse(line.arguments, options, &error)) {
    return ReportUsageError(err, name, error);
  }
  if (arguments.Operands().size() != operandCount) {
    return ReportUsageError(err, name,
                            "needs " + std::to_string(operandCount) + " arguments, got " +
                                std::to_string(arguments.Operands().size()));
  }
  ClientExports library;
  if (!LoadClientLibrary(arguments.Value("library", DefaultLibraryPath()), &library, &error)) {
    return ReportFailure(err, name, error);
  }
  // The LibraryCall refers to locals of this function, so body must not keep it after returning.
  return body({library, arguments, line, out, err});
}

}  // namespace qorctl
