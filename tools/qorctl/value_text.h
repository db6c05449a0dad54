// How the values that travel to and from the agent read as text and as
// JSON.
#ifndef TOOLS_QORCTL_VALUE_TEXT_H_
#define TOOLS_QORCTL_VALUE_TEXT_H_

#include <cstddef>
#include <cstdint>
#include <string>

#include "foundation/base/type.h"
#include "tools/qorctl/json_writer.h"

namespace qorctl {

// "01 02 ff".
std::string HexText(const std::uint8_t* bytes, std::size_t length);
// Milliseconds since the epoch in UTC: "1970-01-01T00:00:01.500Z".
std::string DateText(std::int64_t millis);
// A value that holds no others: strings as their UTF-8 text, numbers,
// booleans, null, byte data as hex, dates in UTC. Lists and maps give their
// description.
std::string ScalarText(const rzfoundation::IRZType* value);
// Maps become objects (keys that are not strings by their description),
// lists arrays, byte data and dates strings as in ScalarText.
void WriteJsonValue(const rzfoundation::IRZType* value, JsonWriter& writer);

}  // namespace qorctl

#endif  // TOOLS_QORCTL_VALUE_TEXT_H_
