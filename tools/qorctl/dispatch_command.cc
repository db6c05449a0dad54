#include "tools/qorctl/dispatch_command.h"

#include <string>

#include "tools/qorctl/library_command.h"
#include "tools/qorctl/status_report.h"

namespace qorctl {
namespace {

constexpr char kName[] = "dispatch";

// The option's text for the record, or null when it was not given.
char* Optional(const Arguments& arguments, const char* name, std::string* storage) {
  // Null marks an option that was not given, as distinct from one given with empty text. Otherwise
  // the pointer leads into *storage, which must outlive its use and stay unchanged.
  if (!arguments.Has(name)) return nullptr;
  *storage = arguments.Value(name, "");
  return &(*storage)[0];
}

int Run(const CommandLine& line, std::FILE* out, std::FILE* err) {
  return RunWithLibrary(
      kName, line, {{"extension", true}, {"data", true}}, 3, out, err, [](const LibraryCall& call) {
        std::string type = call.arguments.Operands()[1];
        std::string appid = call.arguments.Operands()[2];
        std::string extension;
        std::string data;
        EventData event = {&type[0],
                           0,
                           &appid[0],
                           Optional(call.arguments, "extension", &extension),
                           Optional(call.arguments, "data", &data),
                           0,
                           nullptr,
                           nullptr};
        StatusData status = {};
        call.library.DispatchEvent(call.arguments.Operands()[0].c_str(), &event, &status);
        const int code = ReportStatus(call, "DispatchEvent", &status);
        call.library.Terminate2();
        return code;
      });
}

}  // namespace

const Command kDispatchCommand = {
    kName, "send an event to a service's registrations (DispatchEvent)",
    "usage: qorctl dispatch SERVICE TYPE APPID [--extension ID] [--data TEXT]\n"
    "\n"
    "Sends an event of TYPE from APPID to SERVICE and prints the agent's status\n"
    "and message. A process running \"qorctl events SERVICE\" receives it.\n"
    "\n"
    "Exit code 1 when the call fails inside the library or the agent answers a\n"
    "status other than 0.\n"
    "\n"
    "  --extension ID  the event's extension identifier\n"
    "  --data TEXT     the event's payload\n"
    "  --library=PATH  the client library to load (default: beside qorctl, or\n"
    "                  in the library folder of its installation)\n"
    "  --json          one JSON object\n"
    "\n"
    "example: qorctl dispatch my-service greeting my-app --data hello\n",
    Run};

}  // namespace qorctl
