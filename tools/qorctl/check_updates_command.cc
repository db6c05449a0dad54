#include "tools/qorctl/check_updates_command.h"

#include "tools/qorctl/library_command.h"
#include "tools/qorctl/record.h"
#include "tools/qorctl/status_report.h"

namespace qorctl {
namespace {

constexpr char kName[] = "check-updates";

int Run(const CommandLine& line, std::FILE* out, std::FILE* err) {
  return RunWithLibrary(kName, line, {}, 3, out, err, [](const LibraryCall& call) {
    const auto& operands = call.arguments.Operands();
    UpdateExtensionsData result = {};
    call.library.CheckForUpdates(operands[0].c_str(), operands[1].c_str(), operands[2].c_str(),
                                 &result);
    const int status = result.status;
    Record()
        .Text("etag", result.etag)
        .Number("status", status)
        .Text("message", result.message)
        .Write(call.out, call.line.json);
    call.library.FreeUpdateExtensionsData(&result);
    call.library.Terminate2();
    if (status == 0) return 0;
    return call.report.Failure(AgentStatusFailure("CheckForUpdates", status) +
                               " A failure inside the library has its ERROR line above.");
  });
}

}  // namespace

const Command kCheckUpdatesCommand = {
    kName, "ask the agent for updates of a service (CheckForUpdates)",
    "usage: qorctl check-updates SERVICE URL ETAG\n"
    "\n"
    "Asks the agent whether the updates of SERVICE at URL changed since ETAG and\n"
    "prints the new etag, the status and the message.\n"
    "\n"
    "Exit code 1 when the status is not 0 (the library reports its own failures\n"
    "as status 1, with an ERROR line on standard error).\n"
    "\n"
    "  --library=PATH the client library to load (default: beside qorctl, or\n"
    "                 in the library folder of its installation)\n"
    "  --json         one JSON object\n"
    "\n"
    "example: qorctl check-updates my-service https://updates.example/feed old-etag\n",
    Run};

}  // namespace qorctl
