/*
 * Walks the block with one pointer, copying names and values into the map, and stops at the first
 * empty string.
 */
#include "foundation/system/environment_block.h"

#include <string>

#include "foundation/data/string_factory.h"

namespace rzfoundation {
namespace system {

void PutEnvironmentEntries(const UniChar* block, data::IRZMutableMap* map) {
  for (const UniChar* entry = block; *entry != 0;) {
    const std::size_t length = std::char_traits<UniChar>::length(entry);
    // For "A=b=c" the first "=" after the opening unit is at index 1, giving the name "A" and the
    // 3-unit value "b=c".
    const UniChar* equals = std::char_traits<UniChar>::find(entry + 1, length - 1, '=');
    if (entry[0] != '=' && equals != nullptr) {
      const std::int64_t nameLength = equals - entry;
      map->PutIfAbsent(data::StringWithChars(entry, nameLength),
                       data::StringWithChars(equals + 1, length - nameLength - 1));
    }
    entry += length + 1;
  }
}

}  // namespace system
}  // namespace rzfoundation
