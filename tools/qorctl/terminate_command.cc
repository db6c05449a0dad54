#include "tools/qorctl/terminate_command.h"

#include "tools/qorctl/library_command.h"
#include "tools/qorctl/record.h"

namespace qorctl {
namespace {

constexpr char kName[] = "terminate";

int Run(const CommandLine& line, std::FILE* out, std::FILE* err) {
  return RunWithLibrary(kName, line, {}, 0, out, err, [](const LibraryCall& call) {
    call.library.Terminate();
    call.library.Terminate2();
    // Neither call's result is looked at: "done" means that the call returned. The record is
    // written after both, so nothing is printed if one of them doesn't come back.
    Record().Text("Terminate", "done").Text("Terminate2", "done").Write(call.out, call.line.json);
    return 0;
  });
}

}  // namespace

const Command kTerminateCommand = {
    kName, "close the library's connections (Terminate, Terminate2)",
    "usage: qorctl terminate\n"
    "\n"
    "Calls Terminate, which closes the connections of Invoke and InvokeAsync, and\n"
    "Terminate2, which stops the event thread and closes the control\n"
    "connections for good. Each command of qorctl ends this way on its own; this\n"
    "one shows the two calls alone.\n"
    "\n"
    "  --library=PATH the client library to load (default: beside qorctl, or\n"
    "                 in the library folder of its installation)\n"
    "  --json         one JSON object\n",
    Run};

}  // namespace qorctl
