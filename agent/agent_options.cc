#include "agent/agent_options.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "agent/pipe_names.h"
#include "foundation/base/checked_cast.h"
#include "foundation/base/exception.h"
#include "foundation/base/raise.h"
#include "foundation/data/string_factory.h"
#include "foundation/system/environment.h"
#include "foundation/util/log.h"

namespace kwex {
namespace hestal {
namespace agent {

namespace {

using rzfoundation::CheckedCast;
using rzfoundation::RetainRef;
using rzfoundation::RZRef;
using rzfoundation::base::RaiseIllegalArgument;
using rzfoundation::data::IRZList;
using rzfoundation::data::IRZString;

// A path is made absolute against the folder the agent was started in,
// which it leaves once its options are read.
enum class Kind { kSeconds, kCount, kText, kPath, kFlag, kConfig };

// One option of the command line and of config files. Exactly one of the
// fields fits its kind; a config option has none.
struct Option {
  const char* name;
  // An older spelling of the same option, or null.
  const char* alias;
  Kind kind;
  // For the help: what the value is (null for a flag), what the option
  // does, and the default where it is no number of seconds.
  const char* value;
  const char* meaning;
  const char* fallback;
  double AgentOptions::*seconds;
  std::int64_t AgentOptions::*count;
  RZRef<IRZString> AgentOptions::*text;
  bool AgentOptions::*flag;
};

constexpr Option Seconds(const char* name, const char* alias, double AgentOptions::*field,
                         const char* meaning) {
  return {name,    alias, Kind::kSeconds, "SECONDS", meaning,
          nullptr, field, nullptr,        nullptr,   nullptr};
}

constexpr Option Count(const char* name, const char* value, std::int64_t AgentOptions::*field,
                       const char* meaning) {
  return {name, nullptr, Kind::kCount, value, meaning, nullptr, nullptr, field, nullptr, nullptr};
}

constexpr Option Text(Kind kind, const char* name, const char* value,
                      RZRef<IRZString> AgentOptions::*field, const char* meaning,
                      const char* fallback) {
  return {name, nullptr, kind, value, meaning, fallback, nullptr, nullptr, field, nullptr};
}

constexpr Option Flag(const char* name, bool AgentOptions::*field, const char* meaning) {
  return {name, nullptr, Kind::kFlag, nullptr, meaning, "off", nullptr, nullptr, nullptr, field};
}

const Option kOptions[] = {
    Seconds("hold", "hold-time", &AgentOptions::holdTime,
            "how long a poll for events waits; 0: until an event comes"),
    Seconds("idle-exit", nullptr, &AgentOptions::idleTime,
            "how long the agent runs on without connections; 0: for ever"),
    Seconds("start-wait", nullptr, &AgentOptions::startWait,
            "how long it waits at least for its first client"),
    Seconds("opening-time", nullptr, &AgentOptions::openingTime,
            "how long a client has to send its stream tag and handshake before it is cut off"),
    Count("max-message-bytes", "BYTES", &AgentOptions::maxMessageBytes,
          "the most the agent reads of one message from a client; a larger one is answered "
          "with the error kMessageTooLarge and its connection closed; 0: no limit"),
    Count("max-message-items", "COUNT", &AgentOptions::maxMessageItems,
          "the most values one message may hold inside its lists and maps, a map's key and "
          "value one each, refused likewise; 0: no limit"),
    Text(Kind::kText, "control-pipe", "NAME", &AgentOptions::controlPipe,
         "the full name of the control pipe", "the current user's"),
    Text(Kind::kText, "main-pipe", "NAME", &AgentOptions::mainPipe,
         "the full name of the main pipe", "the current user's"),
    Text(Kind::kPath, "log-file", "PATH", &AgentOptions::logFile,
         "standard error appended to this file",
         "none: standard error as the agent was started with"),
    Text(Kind::kPath, "pid-file", "PATH", &AgentOptions::pidFile,
         "the process id in decimal and a newline, written once both pipes listen and removed "
         "when the agent ends",
         "none"),
    Flag("verbose", &AgentOptions::verbose, "a log line for every call as well"),
    {"config", nullptr, Kind::kConfig, "FILE",
     "the options that FILE holds, one a line, applied where this option stands", "none", nullptr,
     nullptr, nullptr, nullptr},
    Flag("help", &AgentOptions::help, "this text; then the agent ends"),
};

// text as a string of the foundation, autoreleased.
IRZString* StringOf(const std::string& text) {
  return rzfoundation::data::StringWithUTF8(text.c_str());
}

// The option of that name or older spelling; null for none.
const Option* Find(const std::string& name) {
  for (const Option& option : kOptions) {
    if (name == option.name || (option.alias != nullptr && name == option.alias)) return &option;
  }
  return nullptr;
}

// A number of seconds, not negative.
double SecondsOf(const std::string& shown, const std::string& text) {
  char* end = nullptr;
  const double seconds = std::strtod(text.c_str(), &end);
  if (text.empty() || *end != 0 || !std::isfinite(seconds) || seconds < 0) {
    RaiseIllegalArgument("Bad value for %@: %@", StringOf(shown), StringOf(text));
  }
  return seconds;
}

// A whole number, not negative.
std::int64_t CountOf(const std::string& shown, const std::string& text) {
  char* end = nullptr;
  errno = 0;
  const long long count = std::strtoll(text.c_str(), &end, 10);
  if (text.empty() || *end != 0 || errno != 0 || count < 0 || text[0] == '+') {
    RaiseIllegalArgument("Bad value for %@: %@", StringOf(shown), StringOf(text));
  }
  return count;
}

// path, absolute against the working folder.
std::string AbsolutePath(const std::string& path) {
  if (path.empty()) return path;
  return std::filesystem::absolute(std::filesystem::u8path(path)).u8string();
}

void ApplyConfigFile(const std::string& path, AgentOptions& options);

// Sets what option stands for from value, null when none was given; shown is
// the option as written, for the messages.
void Assign(const Option& option, const std::string& shown, const std::string* value,
            bool inConfigFile, AgentOptions& options) {
  if (option.kind == Kind::kFlag) {
    if (value != nullptr) RaiseIllegalArgument("%@ takes no value", StringOf(shown));
    options.*option.flag = true;
    return;
  }
  if (value == nullptr) RaiseIllegalArgument("Missing value for %@", StringOf(shown));
  switch (option.kind) {
    case Kind::kSeconds:
      options.*option.seconds = SecondsOf(shown, *value);
      break;
    case Kind::kCount:
      options.*option.count = CountOf(shown, *value);
      break;
    case Kind::kText:
      options.*option.text = RetainRef(StringOf(*value));
      break;
    case Kind::kPath:
      options.*option.text = RetainRef(StringOf(AbsolutePath(*value)));
      break;
    case Kind::kConfig:
      if (inConfigFile) RaiseIllegalArgument("A config file names no other config file");
      ApplyConfigFile(*value, options);
      break;
    case Kind::kFlag:
      break;
  }
}

bool IsBlank(const std::string& line) { return line.find_first_not_of(" \t") == std::string::npos; }

void ApplyConfigFile(const std::string& path, AgentOptions& options) {
  std::ifstream file(std::filesystem::u8path(path), std::ios::binary);
  if (!file) RaiseIllegalArgument("Cannot read the config file %@", StringOf(path));
  std::string line;
  for (std::int32_t number = 1; std::getline(file, line); ++number) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (IsBlank(line) || line[0] == '#') continue;
    try {
      const std::size_t equals = line.find('=');
      const std::string name = line.substr(0, equals);
      const Option* option = Find(name);
      if (option == nullptr) RaiseIllegalArgument("Unknown option %@", StringOf(name));
      const std::string value = equals == std::string::npos ? "" : line.substr(equals + 1);
      Assign(*option, name, equals == std::string::npos ? nullptr : &value, true, options);
    } catch (const rzfoundation::base::RZIllegalArgument& error) {
      RaiseIllegalArgument("%@, line %d: %@", StringOf(path), number, error.Message());
    }
  }
}

std::string Utf8Item(const IRZList* arguments, std::int32_t index) {
  return CheckedCast<IRZString>(arguments->ItemAt(index))->GetUTF8();
}

}  // namespace

AgentOptions ParseAgentOptions(const IRZList* arguments) {
  AgentOptions options;
  for (std::int32_t next = 0; next < arguments->GetCount();) {
    const std::string argument = Utf8Item(arguments, next++);
    const std::size_t equals = argument.find('=');
    const std::string shown = argument.substr(0, equals);
    const Option* option = shown.rfind("--", 0) == 0 ? Find(shown.substr(2)) : nullptr;
    if (option == nullptr) {
      if (argument != "-launchedbykwex") {
        rzfoundation::util::LogAt(rzfoundation::util::kLogWarn, "Ignoring the argument %@",
                                  StringOf(argument));
      }
      continue;
    }
    std::string value;
    const bool hasValue = equals != std::string::npos ||
                          (option->kind != Kind::kFlag && next < arguments->GetCount());
    if (equals != std::string::npos) {
      value = argument.substr(equals + 1);
    } else if (hasValue) {
      value = Utf8Item(arguments, next++);
    }
    Assign(*option, shown, hasValue ? &value : nullptr, false, options);
  }
  IRZString* user = rzfoundation::system::IRZEnvironment::Shared()->GetUserName();
  if (!options.controlPipe) options.controlPipe = RetainRef(ControlPipeName(user));
  if (!options.mainPipe) options.mainPipe = RetainRef(MainPipeName(user));
  return options;
}

std::string AgentOptionsHelp() {
  const AgentOptions defaults;
  std::string text =
      "usage: YAVHestal.exe [OPTION]...\n"
      "Serves the control and main pipes until it has had no connection for its idle time.\n"
      "\n";
  for (const Option& option : kOptions) {
    const std::string value = option.value != nullptr ? std::string("=") + option.value : "";
    text += std::string("  --") + option.name + value;
    if (option.alias != nullptr) text += std::string(", --") + option.alias + value;
    std::string fallback = option.fallback != nullptr ? option.fallback : "";
    if (option.kind == Kind::kSeconds) {
      char seconds[32];
      std::snprintf(seconds, sizeof seconds, "%g", defaults.*option.seconds);
      fallback = seconds;
    } else if (option.kind == Kind::kCount) {
      fallback = std::to_string(defaults.*option.count);
    }
    text += std::string("\n      ") + option.meaning + "\n      default: " + fallback;
    if (option.kind == Kind::kConfig) {
      text += "; not in a config file\n";
    } else {
      text += std::string("; in a config file: ") + option.name + value + "\n";
    }
  }
  text +=
      "\n"
      "An option that takes a value may also have it in the next argument.\n"
      "A config file holds one option a line, without the leading dashes: name=value, or\n"
      "the bare name of a flag. The value is the rest of the line, blanks and all. Blank\n"
      "lines and lines beginning with '#' are skipped.\n";
  return text;
}

}  // namespace agent
}  // namespace hestal
}  // namespace kwex
