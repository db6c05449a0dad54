// NamedEntries: the entries of a map keyed by strings, in the order of
// their names, for the agent's help.
#ifndef AGENT_NAMED_ENTRIES_H_
#define AGENT_NAMED_ENTRIES_H_

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "foundation/data/map.h"
#include "foundation/data/string.h"

namespace kwex {
namespace hestal {
namespace agent {

// Each key's UTF-8 with its value as a T, borrowed from map, sorted by
// name.
template <class T>
std::vector<std::pair<std::string, const T*>> NamedEntries(const rzfoundation::data::IRZMap* map) {
  std::vector<std::pair<std::string, const T*>> named;
  for (rzfoundation::data::IRZMap::Iterator* entries = map->NewIterator(); entries->HasNext();) {
    const rzfoundation::data::RZMapEntry entry = entries->Next();
    named.emplace_back(static_cast<rzfoundation::data::IRZString*>(entry.key)->GetUTF8(),
                       static_cast<const T*>(entry.value));
  }
  std::sort(named.begin(), named.end(),
            [](const auto& one, const auto& other) { return one.first < other.first; });
  return named;
}

}  // namespace agent
}  // namespace hestal
}  // namespace kwex

#endif  // AGENT_NAMED_ENTRIES_H_
