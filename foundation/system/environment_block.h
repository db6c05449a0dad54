// Reading the system's environment block: NUL-terminated "NAME=value"
// entries, the last one followed by an empty entry.
#ifndef FOUNDATION_SYSTEM_ENVIRONMENT_BLOCK_H_
#define FOUNDATION_SYSTEM_ENVIRONMENT_BLOCK_H_

#include "foundation/base/type.h"
#include "foundation/data/mutable_map.h"

namespace rzfoundation {
namespace system {

// Puts each entry of block into map, name to value, unless the name is
// there already: of two entries with one name the first wins. Entries
// without "=" and the hidden ones that start with "=" (the per-drive current
// directories) are skipped.
void PutEnvironmentEntries(const UniChar* block, data::IRZMutableMap* map);

}  // namespace system
}  // namespace rzfoundation

#endif  // FOUNDATION_SYSTEM_ENVIRONMENT_BLOCK_H_
