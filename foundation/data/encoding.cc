/*
 * Measures a conversion by running it with a null destination, so the length follows the same
 * rules as the real one. The consumed count is dropped, so a run that stops early yields the
 * length of the converted part.
 */
#include "foundation/data/encoding.h"

#include "foundation/data/literal.h"
#include "foundation/data/string_appender.h"

namespace rzfoundation {
namespace data {

void IRZEncoding::Describe(IRZStringAppender& appender) const { appender.AppendString(GetName()); }

std::int64_t IRZEncoding::EncodedLength(const UniChar* units, std::int64_t count,
                                        std::uint8_t substitute) const {
  std::int64_t bytes;
  Encode(units, count, substitute, nullptr, 0, &bytes);
  return bytes;
}

std::int64_t IRZEncoding::DecodedLength(const std::uint8_t* bytes, std::int64_t count) const {
  std::int64_t units;
  Decode(bytes, count, nullptr, 0, &units);
  return units;
}

}  // namespace data
}  // namespace rzfoundation
