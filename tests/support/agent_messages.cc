/*
 * Builds what a test agent sends. Result, Error and Progress pass a map to Response, which puts
 * the format number 0, 1 or 2 in front of it, while StreamTag and ClosingValue return raw bytes.
 */
#include "support/agent_messages.h"

#include "foundation/base/ref.h"
#include "foundation/data/double_value.h"
#include "foundation/data/int_value.h"
#include "foundation/data/list_factory.h"
#include "foundation/data/literal.h"
#include "foundation/data/map.h"
#include "foundation/data/map_factory.h"
#include "foundation/data/string_factory.h"
#include "foundation/data/utf16_string.h"

namespace test_agent {

namespace data = rzfoundation::data;

IRZType* Response(std::int32_t format, IRZType* map) {
  IRZType* items[] = {data::Int::CreateAutoreleased(format), map};
  return data::ListWithItems(2, items);
}

IRZType* Result(data::IRZMap* results) { return Response(0, results); }

IRZType* Error(const char* reason, const char* why) {
  data::IRZMutableMap* map = data::MutableMapWithCapacity(2);
  if (reason != nullptr) map->Put(RZ_LITERAL("errReason"), data::StringWithUTF8(reason));
  if (why != nullptr) map->Put(RZ_LITERAL("errWhy"), data::StringWithUTF8(why));
  return Response(1, map);
}

IRZType* Progress(const char* task, double progress) {
  data::IRZMutableMap* map = data::MutableMapWithCapacity(2);
  if (task != nullptr) map->Put(RZ_LITERAL("taskname"), data::StringWithUTF8(task));
  rzfoundation::RZRef<data::IRZNumber> value(data::Double::Create(progress));
  map->Put(RZ_LITERAL("progress"), value.Get());
  return Response(2, map);
}

std::string StreamTag(const std::string& tag, std::uint32_t protocol) {
  std::string bytes = tag;
  // Highest byte first: the default 300 is 0x0000012C and becomes 00 00 01 2C. Such bytes include
  // NULs, so the string's size must be used, not a C string length.
  for (int shift = 24; shift >= 0; shift -= 8) {
    bytes.push_back(static_cast<char>((protocol >> shift) & 0xFF));
  }
  return bytes;
}

// The count is needed, as a string made from a literal of NULs would be empty.
std::string ClosingValue() { return std::string(4, '\0'); }

}  // namespace test_agent
