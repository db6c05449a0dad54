// qorctl: a host of the client library on the command line. main finds the
// command and takes out the options every command has.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/base/autorelease_pool.h"
#include "foundation/data/list.h"
#include "foundation/data/string.h"
#include "foundation/system/environment.h"
#include "tools/qorctl/agent_command.h"
#include "tools/qorctl/call_command.h"
#include "tools/qorctl/check_updates_command.h"
#include "tools/qorctl/command.h"
#include "tools/qorctl/decode_command.h"
#include "tools/qorctl/dispatch_command.h"
#include "tools/qorctl/events_command.h"
#include "tools/qorctl/failure_report.h"
#include "tools/qorctl/identity_command.h"
#include "tools/qorctl/invoke_command.h"
#include "tools/qorctl/secret_input.h"
#include "tools/qorctl/terminate_command.h"
#include "tools/qorctl/version_command.h"

namespace {

const qorctl::Command* const kCommands[] = {
    &qorctl::kInvokeCommand,       &qorctl::kEventsCommand,   &qorctl::kDispatchCommand,
    &qorctl::kCheckUpdatesCommand, &qorctl::kIdentityCommand, &qorctl::kTerminateCommand,
    &qorctl::kCallCommand,         &qorctl::kAgentCommand,    &qorctl::kDecodeCommand,
    &qorctl::kVersionCommand,
};

void PrintUsage(std::FILE* out) {
  std::fprintf(out,
               "usage: qorctl COMMAND [ARGUMENTS] [--json] [--help]\n"
               "\n"
               "A host of the client library on the command line. The commands up to\n"
               "\"terminate\" load %s from qorctl's own folder, or from the\n"
               "library folder of an installation (or the one that --library=PATH names)\n"
               "and call its exports as an application does; the library starts the\n"
               "agent when none runs. \"call\", \"agent\" and \"decode\" work below the\n"
               "library, for debugging an agent; \"--version\" names the library loaded.\n"
               "\n"
               "commands:\n",
               QORCTL_LIBRARY_NAME);
  for (const qorctl::Command* command : kCommands) {
    std::fprintf(out, "  %-15s %s\n", command->name, command->summary);
  }
  std::fprintf(out,
               "\n"
               "Every command takes --json (results as JSON objects, one a line) and\n"
               "--help (\"qorctl COMMAND --help\" describes it).\n");
}

// Names match exactly, case included; null when none does.
const qorctl::Command* Find(const std::string& name) {
  for (const qorctl::Command* command : kCommands) {
    if (name == command->name) return command;
  }
  return nullptr;
}

// The arguments after the program's name, as UTF-8.
std::vector<std::string> Arguments() {
  // Each text is copied into a std::string while the pool is open, so the result doesn't depend on
  // objects the pool releases.
  rzfoundation::base::AutoReleaseScope pool;
  const rzfoundation::data::IRZList* list =
      rzfoundation::system::IRZEnvironment::Shared()->GetArguments();
  std::vector<std::string> arguments;
  for (std::int32_t i = 1; i < list->GetCount(); ++i) {
    arguments.push_back(static_cast<rzfoundation::data::IRZString*>(list->ItemAt(i))->GetUTF8());
  }
  return arguments;
}

}  // namespace

int main() {
  qorctl::TakeSecretsFromEnvironment();
  std::vector<std::string> arguments = Arguments();
  // --json and --help mean the same to every command, up to a "--" after
  // which everything is an operand.
  qorctl::CommandLine line;
  bool help = false;
  bool operandsOnly = false;
  for (std::string& argument : arguments) {
    if (!operandsOnly && argument == "--json") {
      line.json = true;
    } else if (!operandsOnly && argument == "--help") {
      help = true;
    } else {
      operandsOnly = operandsOnly || argument == "--";
      line.arguments.push_back(std::move(argument));
    }
  }
  if (line.arguments.empty()) {
    PrintUsage(help ? stdout : stderr);
    if (help) return 0;
    if (line.json) qorctl::WriteFailureObject(stdout, nullptr, "no command", nullptr, 2);
    return 2;
  }
  const qorctl::Command* command = Find(line.arguments[0]);
  if (command == nullptr) {
    const std::string failure = "unknown command \"" + line.arguments[0] + "\"";
    std::fprintf(stderr, "qorctl: %s\n\n", failure.c_str());
    PrintUsage(stderr);
    if (line.json) qorctl::WriteFailureObject(stdout, nullptr, failure, nullptr, 2);
    return 2;
  }
  line.arguments.erase(line.arguments.begin());
  if (help) {
    std::fputs(command->help, stdout);
    return 0;
  }
  return command->run(line, stdout, stderr);
}
