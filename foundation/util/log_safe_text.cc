/*
 * Rewrites text so that it stays on one log line and within a bounded length. AppendLogSafe walks
 * the units, asks NeedsEscape about each one and lets AppendEscape write the replacements. The two
 * string-returning functions are built on it, so all three give the same form.
 */
#include "foundation/util/log_safe_text.h"

#include "foundation/data/format.h"
#include "foundation/data/string.h"
#include "foundation/data/string_appender.h"
#include "foundation/data/utf16_builder.h"

namespace rzfoundation {
namespace util {
namespace {

void AppendEscape(data::IRZStringAppender& appender, UniChar unit) {
  switch (unit) {
    case u'\\':
      appender.AppendCString("\\\\");
      return;
    case u'\r':
      appender.AppendCString("\\r");
      return;
    case u'\n':
      appender.AppendCString("\\n");
      return;
    case u'\t':
      appender.AppendCString("\\t");
      return;
    case 0x2028:
      appender.AppendCString("\\u2028");
      return;
    case 0x2029:
      appender.AppendCString("\\u2029");
      return;
    default:
      break;
  }
  static constexpr char kDigits[] = "0123456789ABCDEF";
  // Two digits are enough because NeedsEscape sends only units below 0x100 this far: 0x85 becomes
  // "\x85".
  const char escape[] = {'\\', 'x', kDigits[(unit >> 4) & 0xF], kDigits[unit & 0xF]};
  appender.AppendASCII(escape, sizeof escape);
}

bool NeedsEscape(UniChar unit) {
  // The backslash is escaped too, so that a backslash and "n" in the text cannot be mistaken for
  // an escaped line feed.
  return unit < 0x20 || unit == 0x7F || unit == 0x85 || unit == u'\\' || unit == 0x2028 ||
         unit == 0x2029;
}

}  // namespace

void AppendLogSafe(data::IRZStringAppender& appender, const data::IRZString* text) {
  if (text == nullptr) return;
  const std::int32_t length = text->GetLength();
  // The limit counts units read, not written; escapes can make the output longer.
  const std::int32_t kept = length < kLogSafeTextLimit ? length : kLogSafeTextLimit;
  // Runs of plain units go in at once; only the units to escape break them.
  std::int32_t runStart = 0;
  for (std::int32_t index = 0; index < kept; ++index) {
    const UniChar unit = text->CharAt(index);
    if (!NeedsEscape(unit)) continue;
    // For "a", LF, "b" this appends the run {0, 1} at index 1, and the last run {2, 1} follows
    // after the loop.
    if (index > runStart) appender.AppendString(text, data::RZRange{runStart, index - runStart});
    AppendEscape(appender, unit);
    runStart = index + 1;
  }
  if (kept > runStart) appender.AppendString(text, data::RZRange{runStart, kept - runStart});
  // A text of 5000 units ends in "... (904 more characters)".
  if (kept < length) appender.AppendFormat("... (%d more characters)", length - kept);
}

data::IRZString* LogSafeText(const data::IRZString* text) {
  if (text == nullptr) return nullptr;
  data::UTF16BuilderT<255> safe;
  AppendLogSafe(safe, text);
  return safe.TakeAutoreleasedString(safe.GetLength());
}

data::IRZString* LogSafeDescription(const IRZType* value) {
  return LogSafeText(data::StringWithFormat("%@", value));
}

}  // namespace util
}  // namespace rzfoundation
