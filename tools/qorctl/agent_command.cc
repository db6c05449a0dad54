#include "tools/qorctl/agent_command.h"

#include <cmath>
#include <string>

#include "foundation/base/autorelease_pool.h"
#include "foundation/base/exception.h"
#include "foundation/base/raise.h"
#include "foundation/data/list_factory.h"
#include "foundation/data/map.h"
#include "foundation/data/mutable_map.h"
#include "foundation/data/number.h"
#include "foundation/data/string.h"
#include "foundation/data/string_factory.h"
#include "foundation/io/timeout_channel.h"
#include "foundation/ncomm/connection.h"
#include "foundation/ncomm/connection_opener.h"
#include "foundation/ncomm/listener.h"
#include "foundation/ncomm/nc_exception.h"
#include "foundation/ncomm/pipe_factory.h"
#include "foundation/ncomm/request.h"
#include "foundation/ncomm/response_reader.h"
#include "foundation/ncomm/result.h"
#include "foundation/system/sys_error.h"
#include "tools/qorctl/agent_pipes.h"
#include "tools/qorctl/arguments.h"
#include "tools/qorctl/failure_report.h"
#include "tools/qorctl/library_command.h"
#include "tools/qorctl/record.h"

namespace qorctl {

namespace {

namespace data = rzfoundation::data;
namespace io = rzfoundation::io;
namespace ncomm = rzfoundation::ncomm;
using rzfoundation::IRZType;

constexpr char kName[] = "agent";

const char kHelp[] =
    "usage: qorctl agent status|stop [--pipe-name NAME] [--timeout S] [--json]\n"
    "\n"
    "Asks the running reference agent (YAVHestal) about itself, or to end, on\n"
    "its control pipe. This command talks to the pipe itself, without the\n"
    "client library, and never starts the agent.\n"
    "\n"
    "  status              the agent's process id, its version, how many\n"
    "                      seconds it has run, the sessions that have polled\n"
    "                      it for events, its open connections (this one\n"
    "                      among them) and its working folder\n"
    "  stop                asks the agent to end (\"yav.shutdown\", which it\n"
    "                      serves only to its own user) and waits until it\n"
    "                      has let go of its pipes: the library's next call\n"
    "                      starts a new agent\n"
    "  --pipe-name NAME    the full name of another control pipe (default:\n"
    "                      \\\\.\\pipe\\com.zirvo.qor.ctrl-QX5-<user>)\n"
    "  --timeout S         give up after S seconds (no limit by default)\n"
    "  --json              one JSON object\n"
    "\n"
    "examples:\n"
    "  qorctl agent status\n"
    "  qorctl agent stop --json\n";

std::int64_t NumberIn(const data::IRZMap* results, const char* key) {
  auto* number = dynamic_cast<data::IRZNumber*>(results->Get(data::StringWithUTF8(key)));
  return number != nullptr ? number->LongValue() : -1;
}

std::string TextIn(const data::IRZMap* results, const char* key) {
  auto* text = dynamic_cast<data::IRZString*>(results->Get(data::StringWithUTF8(key)));
  return text != nullptr ? text->GetUTF8() : "";
}

const char* MessageOf(const rzfoundation::base::RZException& failure) {
  return failure.Message() != nullptr ? failure.Message()->GetUTF8() : "";
}

// Sends request on a connection of its own to pipeName and returns the
// results; for "yav.shutdown" also waits until the agent closes the
// connection, which it does only once its pipes are gone. Raises what
// fails.
const data::IRZMap* Exchange(const std::string& pipeName, ncomm::INCRequest* request, bool stop) {
  io::IRZTimeoutChannel* channel =
      ncomm::PipeFactory::Create(data::StringWithUTF8(pipeName.c_str()))->CreateChannel();
  ncomm::Connection* connection = nullptr;
  try {
    const double timeout = request->GetTimeout();
    connection = ncomm::OpenConnection(channel, 0, timeout > 0 ? timeout : ncomm::kOpeningTimeout);
  } catch (...) {
    channel->Close();
    throw;
  }
  connection->SetTimeout(request->GetTimeout());
  IRZType* message[] = {request->GetCall(), request->GetParams()};
  connection->Send(data::ListWithItems(2, message));
  ncomm::NullListener listener;
  const data::IRZMap* results = ncomm::ReadResult(request, listener, [connection] {
                                  return connection->Receive();
                                })->GetResults();
  if (stop) {
    bool closed = false;
    try {
      connection->Receive();
    } catch (const io::RZTimeOut&) {
      throw;
    } catch (const rzfoundation::base::IRZException&) {
      // The agent has closed the connection: it is gone from its pipes.
      closed = true;
    }
    if (!closed) rzfoundation::base::RaiseException("the agent went on talking after its answer");
  }
  connection->Close();
  return results;
}

int Run(const CommandLine& line, std::FILE* out, std::FILE* err) {
  rzfoundation::base::AutoReleaseScope pool;
  const FailureReport report(kName, line, out, err);
  Arguments arguments;
  std::string error;
  double timeout = 0;
  if (!arguments.Parse(line.arguments, {{"pipe-name", true}, {"timeout", true}}, &error) ||
      (arguments.Has("timeout") && !arguments.Seconds("timeout", 0, &timeout, &error))) {
    return report.Usage(error);
  }
  const std::vector<std::string>& operands = arguments.Operands();
  if (operands.size() != 1 || (operands[0] != "status" && operands[0] != "stop")) {
    return report.Usage(operands.empty() ? "status or stop is missing"
                                         : "the one operand is status or stop");
  }
  const bool stop = operands[0] == "stop";
  const char* call = stop ? "yav.shutdown" : "yav.status";
  const std::string pipeName = arguments.Value("pipe-name", ControlPipeName());
  ncomm::NCRequest* request = ncomm::NCRequest::Create(data::StringWithUTF8(call));
  request->SetTimeout(timeout);
  try {
    const data::IRZMap* results = Exchange(pipeName, request, stop);
    Record record;
    record.Number("pid", NumberIn(results, "pid"));
    if (stop) {
      record.Text("ended", "yes");
    } else {
      auto* uptime = dynamic_cast<data::IRZNumber*>(results->Get(data::StringWithUTF8("uptime")));
      record.Text("version", TextIn(results, "version"))
          .Number("uptime", uptime != nullptr
                                ? static_cast<std::int64_t>(std::floor(uptime->DoubleValue()))
                                : -1)
          .Number("sessions", NumberIn(results, "sessions"))
          .Number("connections", NumberIn(results, "connections"))
          .Text("folder", TextIn(results, "folder"));
    }
    record.Write(out, line.json);
    return 0;
  } catch (const ncomm::NCException& failure) {
    return report.Failure(
        std::string("the agent answered ") + call + " with an error: " +
        (failure.GetReason() != nullptr ? failure.GetReason()->GetUTF8() : "kUnknown") + ": " +
        MessageOf(failure));
  } catch (const io::RZFileNotFound&) {
    return report.Failure("no agent answers on " + pipeName);
  } catch (const rzfoundation::base::RZException& failure) {
    return report.Failure(std::string(call) + " on " + pipeName + " failed: " + MessageOf(failure));
  }
}

}  // namespace

const Command kAgentCommand = {kName, "the running agent's status, or its end (below the library)",
                               kHelp, Run};

}  // namespace qorctl
