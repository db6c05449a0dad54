#include "tools/qorctl/call_command.h"

#include <cstdlib>
#include <string>

#include "foundation/base/autorelease_pool.h"
#include "foundation/base/exception.h"
#include "foundation/data/bool_value.h"
#include "foundation/data/int_value.h"
#include "foundation/data/list.h"
#include "foundation/data/map.h"
#include "foundation/data/mutable_map.h"
#include "foundation/data/string.h"
#include "foundation/data/string_factory.h"
#include "foundation/ncomm/nc_exception.h"
#include "foundation/ncomm/pipe_factory.h"
#include "foundation/ncomm/request.h"
#include "foundation/ncomm/result.h"
#include "foundation/ncomm/service.h"
#include "foundation/system/sys_error.h"
#include "tools/qorctl/agent_pipes.h"
#include "tools/qorctl/arguments.h"
#include "tools/qorctl/failure_report.h"
#include "tools/qorctl/json_writer.h"
#include "tools/qorctl/progress_display.h"
#include "tools/qorctl/value_text.h"

namespace qorctl {

namespace {

namespace data = rzfoundation::data;
namespace ncomm = rzfoundation::ncomm;
using rzfoundation::IRZType;

const char kHelp[] =
    "usage: qorctl call [--pipe main|control] [--pipe-name NAME] [--timeout S]\n"
    "                   [--progress bar|lines|none] [--json] CALL [KEY=VALUE ...]\n"
    "\n"
    "Sends CALL straight to a running agent, with the parameters given, and\n"
    "prints the map the agent answers with: one \"key = value\" line each,\n"
    "the values inside lists and maps indented below them. This command talks\n"
    "to the pipe itself, without the client library, and never starts the\n"
    "agent.\n"
    "\n"
    "  --pipe main|control  the agent's pipe of this user (main by default):\n"
    "                       \\\\.\\pipe\\com.zirvo.qor-QX5-<user> or\n"
    "                       \\\\.\\pipe\\com.zirvo.qor.ctrl-QX5-<user>\n"
    "  --pipe-name NAME     the full name of another pipe\n"
    "  --timeout S          give up after S seconds (no limit by default)\n"
    "  --progress STYLE     the agent's progress reports on standard error: a\n"
    "                       redrawn bar (the default on a terminal), one line\n"
    "                       each (the default otherwise), or none\n"
    "  --json               the result map as one JSON object\n"
    "\n"
    "Parameters:\n"
    "  KEY=VALUE            the string VALUE\n"
    "  KEY:int=5            the integer 5 (64-bit)\n"
    "  KEY:bool=true        the boolean true or false\n"
    "  KEY:string=VALUE     the string VALUE, for a KEY that holds a colon\n"
    "\n"
    "An error the agent answers with ends the command with exit code 1 and\n"
    "its reason and text.\n"
    "\n"
    "example: qorctl call qor.invoke qor.serviceId=echo qor.function=upper qor.request=hi\n"
    "         qorctl call --progress lines qor.invoke qor.serviceId=echo\n"
    "                     qor.function=progress qor.request=3\n";

// Adds "KEY[:TYPE]=VALUE" to params; false with the reason otherwise.
bool AddParameter(const std::string& argument, data::IRZMutableMap* params, std::string* error) {
  // The first '=' splits the argument, so the value may hold more of them: "a=b=c" gives the key
  // "a" and the text "b=c". An '=' at index 0 would leave no key and is refused like a missing
  // one.
  const std::size_t equals = argument.find('=');
  if (equals == std::string::npos || equals == 0) {
    *error = "parameter " + argument + " is not KEY=VALUE";
    return false;
  }
  std::string key = argument.substr(0, equals);
  const std::string text = argument.substr(equals + 1);
  IRZType* value = nullptr;
  // The last colon counts, so a key may hold colons itself: "a:b:int=5" has the type "int" and the
  // key "a:b".
  const std::size_t colon = key.rfind(':');
  const std::string type = colon == std::string::npos ? "" : key.substr(colon + 1);
  if (type == "int") {
    char* rest = nullptr;
    const long long number = std::strtoll(text.c_str(), &rest, 10);
    // strtoll stops at the first character it cannot use, so rest must have reached the
    // terminator: "5x" leaves it at "x" and is refused. Empty text needs its own test, because
    // rest would point at the terminator there too.
    if (text.empty() || *rest != '\0') {
      *error = "parameter " + argument + ": " + text + " is not an integer";
      return false;
    }
    value = IRZType::AutoRelease(data::Int::Create(number));
  } else if (type == "bool") {
    if (text != "true" && text != "false") {
      *error = "parameter " + argument + ": a boolean is true or false";
      return false;
    }
    value = data::Bool::ValueOf(text == "true");
  } else {
    // Taken for "string", for no type and for a suffix that is no known type. The last is not an
    // error, since the colon may belong to the key.
    value = data::StringWithUTF8(text.c_str());
  }
  // Only a known suffix is cut off: "a:x=1" keeps the key "a:x", while "a:int:string=1" stores "1"
  // under "a:int". A non-empty type means that a colon was found, so colon is a valid length here.
  if (type == "int" || type == "bool" || type == "string") key.resize(colon);
  params->Put(data::StringWithUTF8(key.c_str()), value);
  return true;
}

// Declared ahead because WriteLine and WriteLines call each other, one level deeper for each
// nested map or list.
void WriteLines(const IRZType* value, int depth, std::FILE* out);

void WriteLine(const std::string& label, const IRZType* value, int depth, std::FILE* out) {
  const std::string indent(2 * depth, ' ');
  // A dynamic_cast of null yields null, so a null value goes to ScalarText below. An empty map or
  // list prints just its "label =" line.
  if (dynamic_cast<const data::IRZMap*>(value) != nullptr ||
      dynamic_cast<const data::IRZList*>(value) != nullptr) {
    std::fprintf(out, "%s%s =\n", indent.c_str(), label.c_str());
    WriteLines(value, depth + 1, out);
  } else {
    std::fprintf(out, "%s%s = %s\n", indent.c_str(), label.c_str(), ScalarText(value).c_str());
  }
}

// The entries of a map or the elements of a list, one line each.
void WriteLines(const IRZType* value, int depth, std::FILE* out) {
  // A value that is neither a map nor a list, null included, prints nothing here.
  if (auto* map = dynamic_cast<const data::IRZMap*>(value)) {
    for (data::IRZMap::Iterator* entries = map->NewIterator(); entries->HasNext();) {
      const data::RZMapEntry entry = entries->Next();
      WriteLine(ScalarText(entry.key), entry.value, depth, out);
    }
  } else if (auto* list = dynamic_cast<const data::IRZList*>(value)) {
    for (std::int32_t i = 0; i < list->GetCount(); ++i) {
      WriteLine("[" + std::to_string(i) + "]", list->ItemAt(i), depth, out);
    }
  }
}

const char* MessageOf(const rzfoundation::base::RZException& failure) {
  return failure.Message() != nullptr ? failure.Message()->GetUTF8() : "";
}

int Call(const CommandLine& line, std::FILE* out, std::FILE* err) {
  rzfoundation::base::AutoReleaseScope pool;
  const FailureReport report("call", line, out, err);
  Arguments arguments;
  std::string error;
  double timeout = 0;
  if (!arguments.Parse(line.arguments,
                       {{"pipe", true}, {"pipe-name", true}, {"timeout", true}, {"progress", true}},
                       &error) ||
      (arguments.Has("timeout") && !arguments.Seconds("timeout", 0, &timeout, &error))) {
    return report.Usage(error);
  }
  const std::string pipe = arguments.Value("pipe", "main");
  const std::string style = arguments.Value("progress", DefaultProgressStyle());
  if (arguments.Operands().empty() || (pipe != "main" && pipe != "control") ||
      (style != "bar" && style != "lines" && style != "none")) {
    return report.Usage(arguments.Operands().empty()
                            ? "the CALL is missing"
                            : "--pipe is main or control, --progress bar, lines or none");
  }
  const std::string& callName = arguments.Operands()[0];
  ncomm::NCRequest* request = ncomm::NCRequest::Create(data::StringWithUTF8(callName.c_str()));
  request->SetTimeout(timeout);
  for (std::size_t i = 1; i < arguments.Operands().size(); ++i) {
    if (!AddParameter(arguments.Operands()[i], request->GetParams(), &error)) {
      return report.Usage(error);
    }
  }
  const std::string pipeName =
      arguments.Value("pipe-name", pipe == "main" ? MainPipeName() : ControlPipeName());

  ProgressDisplay progress(style == "bar"     ? ProgressDisplay::kBar
                           : style == "lines" ? ProgressDisplay::kLines
                                              : ProgressDisplay::kNone,
                           err);
  ncomm::NCService* service = ncomm::NCService::Create(
      ncomm::PipeFactory::Create(data::StringWithUTF8(pipeName.c_str())), 1, 0);
  int status = 0;
  try {
    ncomm::INCResult* result = service->Execute(request, progress);
    progress.Finish();
    if (line.json) {
      JsonWriter writer(out);
      WriteJsonValue(result->GetResults(), writer);
      writer.Finish();
    } else {
      WriteLines(result->GetResults(), 0, out);
    }
  } catch (const ncomm::NCException& failure) {
    progress.Finish();
    status = report.Failure(
        "the agent answered " + callName + " with an error: " +
        (failure.GetReason() != nullptr ? failure.GetReason()->GetUTF8() : "kUnknown") + ": " +
        MessageOf(failure));
  } catch (const rzfoundation::io::RZFileNotFound&) {
    status = report.Failure("no agent answers on " + pipeName +
                            ": start it or use the library, which launches it");
  } catch (const rzfoundation::base::RZException& failure) {
    progress.Finish();
    status = report.Failure(callName + " on " + pipeName + " failed: " + MessageOf(failure));
  }
  service->Dispose(false);
  return status;
}

}  // namespace

// A const object at namespace scope is local to its source file by default; the extern declaration
// in the included header is what lets other files link to it.
const Command kCallCommand = {"call", "send any call straight to the agent's pipe", kHelp, Call};

}  // namespace qorctl
