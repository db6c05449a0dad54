// Text that came from the other side of a pipe, made fit for one log line:
// a peer's line break must not start a line of its own in the host's log,
// and a huge answer must not become a huge line.
#ifndef FOUNDATION_UTIL_LOG_SAFE_TEXT_H_
#define FOUNDATION_UTIL_LOG_SAFE_TEXT_H_

#include <cstdint>

#include "foundation/base/type.h"

namespace rzfoundation {
namespace data {
class IRZString;
class IRZStringAppender;
}  // namespace data

namespace util {

// How many code units of a text are written before the rest is left out.
constexpr std::int32_t kLogSafeTextLimit = 4096;

// Appends text with CR as "\r", LF as "\n", a tab as "\t", a backslash as "\\", every other
// control unit (U+0000 to U+001F, U+007F, U+0085) as "\xNN" and the line and
// paragraph separators as "\u2028" and "\u2029"; every other unit goes in as
// it is. Past kLogSafeTextLimit units the rest is left out and
// "... (N more characters)" says how many. A null text appends nothing.
void AppendLogSafe(data::IRZStringAppender& appender, const data::IRZString* text);
// The same text as a string, autoreleased; null for a null text.
data::IRZString* LogSafeText(const data::IRZString* text);
// What "%@" writes for value, made safe the same way. Autoreleased.
data::IRZString* LogSafeDescription(const IRZType* value);

}  // namespace util
}  // namespace rzfoundation

#endif  // FOUNDATION_UTIL_LOG_SAFE_TEXT_H_
