/*
 * Builds appending and replacing on the virtual insert, replace and search operations. Appending
 * is insertion at the current length.
 */
#include "foundation/data/mutable_string.h"

#include "foundation/data/checks.h"

namespace rzfoundation {
namespace data {

IRZMutableString* IRZMutableString::Append(const IRZString* string) {
  return InsertString(GetLength(), string);
}

IRZMutableString* IRZMutableString::Append(UniChar unit) {
  return InsertChars(GetLength(), &unit, 1);
}

std::int32_t IRZMutableString::ReplaceAll(const IRZString* target, const IRZString* replacement) {
  CheckNotNull(target);
  CheckNotNull(replacement);
  if (target->GetLength() == 0) return 0;
  const std::int64_t replacementLength = replacement->GetLength();
  std::int32_t count = 0;
  for (RZRange found = IndexOf(target, RZRange{0, GetLength()}); found.location != -1;) {
    Replace(found, replacement);
    ++count;
    // Resuming behind the inserted text keeps a replacement that contains the target from being
    // matched again. Replacing "a" by "aa" in "aba" gives "aaba", resumes at 2, finds the next
    // match at 3 and returns 2.
    const std::int64_t next = found.location + replacementLength;
    found = IndexOf(target, RZRange{next, GetLength() - next});
  }
  return count;
}

}  // namespace data
}  // namespace rzfoundation
