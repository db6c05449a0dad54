// The Linux layer's splitting of command lines by the Windows rules: any
// text splits without harm, and the layer's own join and the launcher's
// quoting always split back to their arguments.
#include <vector>

#include "foundation/base/autorelease_pool.h"
#include "foundation/data/list.h"
#include "foundation/data/list_factory.h"
#include "foundation/data/mutable_string.h"
#include "foundation/data/string_factory.h"
#include "foundation/system/paths.h"
#include "fuzz/fuzz_target.h"
#include "platform/posix/command_line.h"
#include "platform/win32.h"

namespace rzfoundation {
namespace fuzz {
namespace {

using platform::Utf16String;
using Arguments = std::vector<Utf16String>;

// The input as UTF-16 units; NUL units separate the arguments.
Arguments ArgumentsOf(const Utf16String& units) {
  Arguments arguments(1);
  for (const WCHAR unit : units) {
    if (unit == 0) {
      arguments.emplace_back();
    } else {
      arguments.back().push_back(unit);
    }
  }
  return arguments;
}

Arguments SplitWithProgram(const Utf16String& line) {
  int count = 0;
  LPWSTR* argv = CommandLineToArgvW(line.c_str(), &count);
  Require(argv != nullptr && count >= 1, "a command line splits into a program and arguments");
  Arguments arguments(argv, argv + count);
  LocalFree(argv);
  return arguments;
}

void CheckLayerJoin(const Arguments& arguments) {
  Arguments withProgram{u"prog"};
  withProgram.insert(withProgram.end(), arguments.begin(), arguments.end());
  Require(SplitWithProgram(platform::JoinCommandLine(withProgram)) == withProgram,
          "the layer's command line splits back to its arguments");
}

void CheckLauncherQuoting(const Arguments& arguments) {
  std::vector<IRZType*> strings;
  for (const Utf16String& argument : arguments) {
    strings.push_back(
        data::StringWithChars(argument.data(), static_cast<std::int64_t>(argument.size())));
  }
  const data::IRZMutableString* line = system::JoinQuotedArguments(
      data::ListWithItems(static_cast<std::int32_t>(strings.size()), strings.data()));
  Require(platform::SplitArguments(line->GetUTF16()) == arguments,
          "quoted arguments split back to themselves");
}

void Check(const std::uint8_t* data, std::size_t size) {
  Utf16String units(size / sizeof(WCHAR), 0);
  for (std::size_t i = 0; i < units.size(); ++i) {
    units[i] = static_cast<WCHAR>(data[2 * i] | data[2 * i + 1] << 8);
  }
  // Any text, up to its first NUL, as parameters and as a whole command line.
  platform::SplitArguments(units.c_str());
  SplitWithProgram(units);
  const Arguments arguments = ArgumentsOf(units);
  CheckLayerJoin(arguments);
  CheckLauncherQuoting(arguments);
}

}  // namespace
}  // namespace fuzz
}  // namespace rzfoundation

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  rzfoundation::base::AutoReleaseScope pool;
  rzfoundation::fuzz::Check(data, size);
  return 0;
}
