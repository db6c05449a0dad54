#include "foundation/system/paths.h"

#include <string>

#include "foundation/base/checked_cast.h"
#include "foundation/base/raise.h"
#include "foundation/data/checks.h"
#include "foundation/data/literal.h"
#include "foundation/data/string_factory.h"
#include "foundation/data/utf16_builder.h"
#include "foundation/system/system_library.h"
#include "platform/win32.h"

namespace rzfoundation {
namespace system {

namespace {

constexpr UniChar kSlash = '/';
constexpr UniChar kBackslash = '\\';
constexpr UniChar kQuote = '"';

std::int32_t UnitCount(const UniChar* text) {
  return static_cast<std::int32_t>(std::char_traits<UniChar>::length(text));
}

void AppendBackslashes(data::IRZMutableString* commandLine, std::int32_t count) {
  for (std::int32_t i = 0; i < count; ++i) commandLine->Append(kBackslash);
}

}  // namespace

data::IRZString* PathCombine(const data::IRZString* directory, const data::IRZString* name) {
  data::CheckNotNull(directory);
  data::CheckNotNull(name);
  const data::IRZString* normalDirectory = NormalizeSlashes(directory);
  const data::IRZString* normalName = NormalizeSlashes(name);
  // The system call is given no buffer size and expects room for MAX_PATH units.
  data::UTF16BuilderT<MAX_PATH> path;
  if (CallPathCombineW(path.GetBuffer(), normalDirectory->GetUTF16(), normalName->GetUTF16()) ==
      nullptr) {
    base::RaiseException("PathCombine('%@, %@') failed", normalDirectory, normalName);
  }
  UniChar* units = path.GetBuffer();
  const std::int32_t length = UnitCount(units);
  // NormalizeSlashes leaves a part such as "a/b" alone, so inner slashes are replaced here. Each
  // replacement is one unit for one, so the length stays valid.
  for (std::int32_t i = 0; i < length; ++i) {
    if (units[i] == kSlash) units[i] = kBackslash;
  }
  return path.TakeAutoreleasedString(length);
}

data::IRZString* PathFileName(const data::IRZString* path) {
  data::CheckNotNull(path);
  const UniChar* name = CallPathFindFileNameW(path->GetUTF16());
  std::int32_t length = UnitCount(name);
  // The system keeps a trailing separator with the last component: "C:\a\b\" yields "b\", which is
  // cut from 2 units to 1. At most one separator is dropped.
  if (length > 0 && (name[length - 1] == kBackslash || name[length - 1] == kSlash)) --length;
  return data::StringWithChars(name, length);
}

const data::IRZString* NormalizeSlashes(const data::IRZString* path) {
  const std::int32_t length = path->GetLength();
  // The empty path is tested first, as it has no first or last unit to look at. "a/b" comes back
  // unchanged, while "/a/b" becomes "\a\b".
  if (length == 0 || (path->CharAt(0) != kSlash && path->CharAt(length - 1) != kSlash)) {
    return path;
  }
  data::IRZMutableString* copy = data::MutableCopy(path);
  copy->ReplaceAll(RZ_LITERAL("/"), RZ_LITERAL("\\"));
  return copy;
}

void AppendQuotedArgument(data::IRZMutableString* commandLine, const data::IRZString* argument) {
  data::CheckNotNull(commandLine);
  data::CheckNotNull(argument);
  commandLine->Append(kQuote);
  // The backslashes just written, which a quote after them would escape.
  std::int32_t backslashes = 0;
  const std::int32_t length = argument->GetLength();
  for (std::int32_t i = 0; i < length; ++i) {
    const UniChar unit = argument->CharAt(i);
    if (unit == kQuote) AppendBackslashes(commandLine, backslashes + 1);
    backslashes = unit == kBackslash ? backslashes + 1 : 0;
    commandLine->Append(unit);
  }
  AppendBackslashes(commandLine, backslashes);
  commandLine->Append(kQuote);
}

data::IRZMutableString* JoinQuotedArguments(const data::IRZList* list) {
  data::CheckNotNull(list);
  data::IRZMutableString* commandLine = data::MutableStringWithCapacity(0);
  const std::int32_t count = list->GetCount();
  for (std::int32_t i = 0; i < count; ++i) {
    // The blank goes before each item except the first, so none trails, and an empty list gives an
    // empty string.
    if (i > 0) commandLine->Append(UniChar{' '});
    AppendQuotedArgument(commandLine, CheckedCast<data::IRZString>(list->ItemAt(i)));
  }
  return commandLine;
}

}  // namespace system
}  // namespace rzfoundation
