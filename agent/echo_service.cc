#include "agent/echo_service.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "agent/call_params.h"
#include "foundation/data/format.h"
#include "foundation/data/literal.h"
#include "foundation/data/utf16_builder.h"

namespace kwex {
namespace hestal {
namespace agent {

namespace data = rzfoundation::data;
using rzfoundation::UniChar;

namespace {

using Function = data::IRZString* (*)(data::IRZString* request, IProgressReporter& progress);

bool IsHighSurrogate(UniChar unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(UniChar unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

data::IRZString* Echo(data::IRZString* request, IProgressReporter&) { return request; }

data::IRZString* Upper(data::IRZString* request, IProgressReporter&) {
  data::UTF16BuilderT<255> text;
  text.AppendString(request);
  UniChar* units = text.GetBuffer();
  for (std::int32_t i = 0; i < text.GetLength(); ++i) {
    // Only 'a' to 'z' change; accented and other non-ASCII letters pass through as they are.
    if (units[i] >= 'a' && units[i] <= 'z') units[i] = static_cast<UniChar>(units[i] - 'a' + 'A');
  }
  return text.TakeAutoreleasedString(text.GetLength());
}

data::IRZString* Reverse(data::IRZString* request, IProgressReporter&) {
  data::UTF16BuilderT<255> text;
  text.AppendString(request);
  UniChar* const units = text.GetBuffer();
  const std::int32_t length = text.GetLength();
  std::reverse(units, units + length);
  // Reversing the units turned each surrogate pair around.
  for (std::int32_t i = 0; i + 1 < length; ++i) {
    // For the units A, high, low, B the plain reversal gives B, low, high, A; this swap makes it
    // B, high, low, A.
    if (IsLowSurrogate(units[i]) && IsHighSurrogate(units[i + 1])) {
      std::swap(units[i], units[i + 1]);
      // Steps past the restored pair. Otherwise its low half could be swapped with an unpaired
      // high surrogate right after it, which would break the pair again.
      ++i;
    }
  }
  return text.TakeAutoreleasedString(length);
}

// The request as a number of steps, or -1.
std::int32_t StepCount(const data::IRZString* request) {
  const std::int32_t length = request->GetLength();
  // Four digits are enough for 1000 and keep the sum below at 9999 or less, so it cannot overflow.
  // Leading zeros count towards the length: "0007" is 7, but "00007" is refused.
  if (length == 0 || length > 4) return -1;
  std::int32_t steps = 0;
  for (std::int32_t i = 0; i < length; ++i) {
    const UniChar unit = request->CharAt(i);
    if (unit < '0' || unit > '9') return -1;
    steps = steps * 10 + (unit - '0');
  }
  return steps <= EchoService::kMaxProgressSteps ? steps : -1;
}

data::IRZString* Progress(data::IRZString* request, IProgressReporter& progress) {
  const std::int32_t steps = StepCount(request);
  if (steps < 0) {
    RaiseCallError(kBadRequest, "The request of \"progress\" is a number of steps from 0 to %d",
                   EchoService::kMaxProgressSteps);
  }
  // Counting from 1 makes the last report exactly 1.0; "4" reports 0.25, 0.5, 0.75 and 1.0. For
  // "0" the loop does not run, so nothing is divided by zero.
  for (std::int32_t step = 1; step <= steps; ++step) {
    progress.ReportProgress(data::StringWithFormat("Step %d of %d", step, steps),
                            static_cast<double>(step) / steps);
  }
  return data::StringWithFormat("Completed %d steps", steps);
}

data::IRZString* Fail(data::IRZString* request, IProgressReporter&) {
  // The request is an argument and not the format itself, so a percent sign in it is plain text.
  RaiseCallError("kRequestedFailure", "%@", request);
}

// Neither flushes nor closes anything, as a killed process would not.
[[noreturn]] data::IRZString* Crash(data::IRZString*, IProgressReporter&) { std::_Exit(70); }

struct NamedFunction {
  const char* name;
  Function function;
  // For the help.
  const char* meaning;
};

constexpr NamedFunction kFunctions[] = {
    {"echo", Echo, "the request unchanged"},
    {"upper", Upper, "the request with its ASCII letters in upper case"},
    {"reverse", Reverse, "the request's characters in reverse order"},
    {"progress", Progress, "for N (0 to 1000): N progress reports, then \"Completed N steps\""},
    {"fail", Fail, "an error with the reason kRequestedFailure and the request as its text"},
    {"crash", Crash, "no answer: the agent's process ends at once, as if killed"},
};

constexpr std::size_t kFunctionCount = sizeof kFunctions / sizeof kFunctions[0];

// The names of kFunctions as literals, in the same order, looked up once.
const std::array<data::IRZString*, kFunctionCount>& FunctionNames() {
  static const std::array<data::IRZString*, kFunctionCount> names = [] {
    std::array<data::IRZString*, kFunctionCount> literals{};
    for (std::size_t i = 0; i < kFunctionCount; ++i) literals[i] = StaticText(kFunctions[i].name);
    return literals;
  }();
  return names;
}

}  // namespace

EchoService* EchoService::Create() { return IRZType::AutoRelease(new EchoService); }

data::IRZString* EchoService::Invoke(const data::IRZString* function, data::IRZString* request,
                                     IProgressReporter& progress) {
  const auto& names = FunctionNames();
  for (std::size_t i = 0; i < kFunctionCount; ++i) {
    if (function->Equals(names[i])) return kFunctions[i].function(request, progress);
  }
  RaiseCallError("kUnknownFunction", "The service \"echo\" has no function \"%@\"", function);
}

std::string EchoService::Describe(const std::string& indent) const {
  std::string text;
  for (const NamedFunction& entry : kFunctions) {
    std::string name = entry.name;
    name.resize(std::max<std::size_t>(name.size() + 2, 10), ' ');
    text += indent + name + entry.meaning + "\n";
  }
  return text;
}

}  // namespace agent
}  // namespace hestal
}  // namespace kwex
