#include "agent/agent_options.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "agent/pipe_names.h"
#include "foundation/base/checked_cast.h"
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
using rzfoundation::data::IRZList;
using rzfoundation::data::IRZString;

// Walks the arguments, handing out option names and their values.
class ArgumentReader {
 public:
  explicit ArgumentReader(const IRZList* arguments) : arguments_(arguments), next_(0) {}

  bool HasNext() const { return next_ < arguments_->GetCount(); }

  // The next argument; for "--name=value" the name part, the value kept for
  // Value.
  const char* NextName() {
    argument_ = CheckedCast<IRZString>(arguments_->ItemAt(next_++))->GetUTF8();
    const char* equals = std::strchr(argument_, '=');
    if (argument_[0] != '-' || equals == nullptr) {
      inlineValue_.Reset();
      return argument_;
    }
    inlineValue_ = RetainRef<IRZString>(rzfoundation::data::StringWithUTF8(equals + 1));
    name_.assign(argument_, equals);
    return name_.c_str();
  }

  // The whole argument just read.
  const char* Argument() const { return argument_; }

  // The value of the option just read: after its "=", or the next argument.
  RZRef<IRZString> Value(const char* option) {
    if (inlineValue_) return inlineValue_;
    if (!HasNext()) rzfoundation::base::RaiseIllegalArgument("Missing value for %s", option);
    return RetainRef(CheckedCast<IRZString>(arguments_->ItemAt(next_++)));
  }

  // A number of seconds, not negative.
  double Seconds(const char* option) {
    RZRef<IRZString> value = Value(option);
    const char* text = value->GetUTF8();
    char* end = nullptr;
    const double seconds = std::strtod(text, &end);
    if (*text == 0 || *end != 0 || !std::isfinite(seconds) || seconds < 0) {
      rzfoundation::base::RaiseIllegalArgument("Bad value for %s: %@", option, value.Get());
    }
    return seconds;
  }

  // Whether the argument just read had a value of its own after "=".
  bool HasInlineValue() const { return static_cast<bool>(inlineValue_); }

 private:
  const IRZList* const arguments_;
  std::int32_t next_;
  const char* argument_ = nullptr;
  std::string name_;
  RZRef<IRZString> inlineValue_;
};

}  // namespace

AgentOptions ParseAgentOptions(const IRZList* arguments) {
  AgentOptions options;
  ArgumentReader reader(arguments);
  while (reader.HasNext()) {
    const char* name = reader.NextName();
    if (std::strcmp(name, "--hold-time") == 0) {
      options.holdTime = reader.Seconds(name);
    } else if (std::strcmp(name, "--idle-exit") == 0) {
      options.idleTime = reader.Seconds(name);
    } else if (std::strcmp(name, "--start-wait") == 0) {
      options.startWait = reader.Seconds(name);
    } else if (std::strcmp(name, "--control-pipe") == 0) {
      options.controlPipe = reader.Value(name);
    } else if (std::strcmp(name, "--main-pipe") == 0) {
      options.mainPipe = reader.Value(name);
    } else if (std::strcmp(name, "--log-file") == 0) {
      options.logFile = reader.Value(name);
    } else if (std::strcmp(name, "--verbose") == 0 && !reader.HasInlineValue()) {
      options.verbose = true;
    } else if (std::strcmp(name, "-launchedbykwex") != 0) {
      rzfoundation::util::LogAt(rzfoundation::util::kLogWarn, "Ignoring the argument %s",
                                reader.Argument());
    }
  }
  IRZString* user = rzfoundation::system::IRZEnvironment::Shared()->GetUserName();
  if (!options.controlPipe) options.controlPipe = RetainRef(ControlPipeName(user));
  if (!options.mainPipe) options.mainPipe = RetainRef(MainPipeName(user));
  return options;
}

}  // namespace agent
}  // namespace hestal
}  // namespace kwex
