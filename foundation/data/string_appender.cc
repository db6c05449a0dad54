/*
 * Turns the calls without a length into the virtual ones that take a count or range.
 */
#include "foundation/data/string_appender.h"

#include <cstring>

#include "foundation/data/checks.h"
#include "foundation/data/string.h"

namespace rzfoundation {
namespace data {

IRZStringAppender::~IRZStringAppender() = default;

void IRZStringAppender::AppendCString(const char* text) {
  // Must precede strlen, which cannot take null.
  CheckNotNull(text);
  AppendASCII(text, std::strlen(text));
}

void IRZStringAppender::AppendString(const IRZString* string) {
  CheckNotNull(string);
  AppendString(string, RZRange{0, string->GetLength()});
}

}  // namespace data
}  // namespace rzfoundation
