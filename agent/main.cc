// YAVHestal.exe: the agent. It serves the control and main pipes of the user
// who runs it until it has had no connection for its idle time, until
// "yav.shutdown" (control_handlers.h), or on Linux until SIGTERM or SIGINT
// stops it; a second agent of the same user ends at once. Options:
// agent_options.h. It runs in the folder of its executable, its
// installation folder where the library looks for it, so that it holds on
// to no folder of the host that started it.
//
// Exit codes: 0 after serving (or leaving the pipes to the agent that has
// them) and after --help, 1 when serving failed, 2 for a bad command line.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "agent/agent_options.h"
#include "agent/agent_server.h"
#include "agent/pid_file.h"
#include "agent/stop_signals.h"
#include "foundation/base/autorelease_pool.h"
#include "foundation/base/exception.h"
#include "foundation/data/list_factory.h"
#include "foundation/data/literal.h"
#include "foundation/data/string_factory.h"
#include "foundation/system/environment.h"
#include "foundation/util/log.h"

namespace {

namespace agent = kwex::hestal::agent;
namespace data = rzfoundation::data;
namespace util = rzfoundation::util;
using rzfoundation::system::IRZEnvironment;

// The arguments after the program's own name.
const data::IRZList* OptionArguments() {
  const data::IRZList* arguments = IRZEnvironment::Shared()->GetArguments();
  std::vector<rzfoundation::IRZType*> items(arguments->GetCount());
  arguments->GetAllItems(items.data());
  if (items.empty()) return data::ListWithItems(0, nullptr);
  return data::ListWithItems(static_cast<std::int32_t>(items.size() - 1), items.data() + 1);
}

// Leaves the working folder the agent was started in for the folder of its
// executable; where that fails, the agent stays and says so.
void EnterOwnFolder() {
  IRZEnvironment* environment = IRZEnvironment::Shared();
  try {
    const std::filesystem::path program =
        std::filesystem::u8path(environment->GetExecutablePath()->GetUTF8());
    environment->SetCurrentDirectory(
        data::StringWithUTF8(program.parent_path().u8string().c_str()));
  } catch (const rzfoundation::base::IRZException& error) {
    util::LogAt(util::kLogWarn, "Staying in the folder the agent was started in: %@",
                error.Message());
  }
}

const char* Describe(agent::AgentServer::Outcome outcome) {
  switch (outcome) {
    case agent::AgentServer::Outcome::kIdle:
      return "idle";
    case agent::AgentServer::Outcome::kStopped:
      return "stopped";
    case agent::AgentServer::Outcome::kAlreadyServed:
      return "served by another agent";
  }
  return "";
}

}  // namespace

int main() {
  rzfoundation::base::AutoReleaseScope pool;
  IRZEnvironment* environment = IRZEnvironment::Shared();
  agent::AgentOptions options;
  try {
    options = agent::ParseAgentOptions(OptionArguments());
    if (options.help) {
      const std::string text = agent::AgentOptionsHelp() + "\nCalls, on either pipe:\n" +
                               agent::AgentServer::Create(options)->DescribeCalls("  ");
      std::fputs(text.c_str(), stdout);
      return 0;
    }
    if (options.logFile) environment->ReopenStderr(options.logFile.Get(), RZ_LITERAL("a"));
  } catch (const rzfoundation::base::IRZException& error) {
    util::LogError("%@", error.Message());
    return 2;
  }
  if (options.verbose) util::GlobalLog()->SetLevel(util::kLogDebug);
  EnterOwnFolder();
  const std::uint32_t pid = environment->GetProcessId();
  try {
    util::LogAt(util::kLogInfo, "YAVHestal %u started", pid);
    agent::AgentServer* server = agent::AgentServer::Create(options);
    agent::AgentServer::Outcome outcome = agent::AgentServer::Outcome::kAlreadyServed;
    if (server->Listen()) {
      // Whoever reads the id can connect at once; the file goes before the
      // process does, on every way out but a crash.
      const agent::PidFile pidFile(options.pidFile.Get(), pid);
      const agent::StopSignals signals(server);
      outcome = server->Run();
    }
    util::LogAt(util::kLogInfo, "YAVHestal %u ends: %s", pid, Describe(outcome));
    return 0;
  } catch (const rzfoundation::base::IRZException& error) {
    error.Log(util::kLogError);
    util::LogAt(util::kLogInfo, "YAVHestal %u ends: failed", pid);
    return 1;
  }
}
