// Paths and command lines: joining a directory and a name, the last
// component of a path, and quoting arguments for a command line.
#ifndef FOUNDATION_SYSTEM_PATHS_H_
#define FOUNDATION_SYSTEM_PATHS_H_

#include "foundation/data/list.h"
#include "foundation/data/mutable_string.h"
#include "foundation/data/string.h"

namespace rzfoundation {
namespace system {

// directory and name joined with the system's rules, every "/" turned into
// "\"; autoreleased. Null arguments raise RZNullPtr; a path the system
// cannot join (longer than MAX_PATH) raises RZException.
data::IRZString* PathCombine(const data::IRZString* directory, const data::IRZString* name);

// The last component of path, without a trailing separator; autoreleased.
data::IRZString* PathFileName(const data::IRZString* path);

// path itself, unless it starts or ends with "/": then an autoreleased copy
// with every "/" turned into "\".
const data::IRZString* NormalizeSlashes(const data::IRZString* path);

// argument in double quotes, so that the system's command-line splitting
// reads back exactly argument: each inner quote written as backslash and
// quote, and every run of backslashes before an inner quote or before the
// closing quote doubled, so that it stands for itself and escapes nothing;
// other backslashes are copied as they are.
void AppendQuotedArgument(data::IRZMutableString* commandLine, const data::IRZString* argument);

// The quoted strings of list, separated by one blank; autoreleased. An item
// that is not a string raises RZBadCast.
data::IRZMutableString* JoinQuotedArguments(const data::IRZList* list);

}  // namespace system
}  // namespace rzfoundation

#endif  // FOUNDATION_SYSTEM_PATHS_H_
