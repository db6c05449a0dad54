// The command line that the layer makes of the process's arguments.
#ifndef PLATFORM_POSIX_COMMAND_LINE_H_
#define PLATFORM_POSIX_COMMAND_LINE_H_

#include <vector>

#include "platform/posix/utf16.h"

namespace platform {

// The arguments joined so that CommandLineToArgvW splits them back: the
// program always in quotes, which it may not contain, as Windows writes it;
// the others quoted when empty or holding blanks, their double quotes and
// the backslashes before them escaped.
Utf16String JoinCommandLine(const std::vector<Utf16String>& arguments);

// The arguments of a command line that holds no program, split by the rules
// CommandLineToArgvW applies after the program.
std::vector<Utf16String> SplitArguments(const WCHAR* text);

}  // namespace platform

#endif  // PLATFORM_POSIX_COMMAND_LINE_H_
