#include "tools/qorctl/library_command.h"

#include <memory>

#include "tools/qorctl/error_capture.h"

namespace qorctl {
namespace {

std::string OperandCountError(std::size_t wanted, std::size_t given) {
  const std::string got = ", got " + std::to_string(given);
  if (wanted == 0) return "takes no arguments" + got;
  return "needs " + std::to_string(wanted) + (wanted == 1 ? " argument" : " arguments") + got;
}

}  // namespace

int RunWithLibrary(const char* name, const CommandLine& line, std::vector<OptionSpec> options,
                   std::size_t operandCount, std::FILE* out, std::FILE* err,
                   const std::function<int(const LibraryCall&)>& body) {
  FailureReport report(name, line, out, err);
  options.push_back({"library", true});
  Arguments arguments;
  std::string error;
  if (!arguments.Parse(line.arguments, options, &error)) return report.Usage(error);
  if (arguments.Operands().size() != operandCount) {
    return report.Usage(OperandCountError(operandCount, arguments.Operands().size()));
  }
  std::unique_ptr<StandardErrorCapture> capture;
  if (line.json) {
    capture = std::make_unique<StandardErrorCapture>();
    report.QuoteLibraryErrorsFrom(capture.get());
  }
  ClientExports library;
  if (!LoadClientLibrary(arguments.Value("library", DefaultLibraryPath()), &library, &error)) {
    return report.Failure(error);
  }
  return body({library, arguments, line, out, report});
}

}  // namespace qorctl
