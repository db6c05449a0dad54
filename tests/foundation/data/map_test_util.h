// Helpers shared by the map tests.
#ifndef TESTS_FOUNDATION_DATA_MAP_TEST_UTIL_H_
#define TESTS_FOUNDATION_DATA_MAP_TEST_UTIL_H_

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/data/format.h"
#include "foundation/data/hashed_map.h"
#include "foundation/data/map.h"
#include "foundation/data/mutable_hashed_map.h"
#include "foundation/data/string.h"
#include "foundation/data/string_appender.h"

namespace rzfoundation {
namespace data {

// An object's description, as "%@" writes it.
inline std::string TextOf(const IRZType* object) {
  return StringWithFormat("%@", object)->GetUTF8();
}

// The keys an iterator yields, in its order.
inline std::vector<std::string> KeysOf(IRZMap::Iterator* entries) {
  std::vector<std::string> keys;
  while (entries->HasNext()) keys.push_back(TextOf(entries->Next().key));
  return keys;
}

inline std::vector<std::string> KeysOf(const IRZMap* map) { return KeysOf(map->NewIterator()); }

// The key object the map stores for the entry described as text.
inline IRZType* StoredKey(const IRZMap* map, const std::string& text) {
  for (IRZMap::Iterator* entries = map->NewIterator(); entries->HasNext();) {
    const RZMapEntry entry = entries->Next();
    if (TextOf(entry.key) == text) return entry.key;
  }
  return nullptr;
}

inline std::int32_t BucketCountOf(const IRZMap* map) {
  if (const auto* fixed = dynamic_cast<const Map*>(map)) return fixed->GetTable().GetBucketCount();
  if (const auto* mutableMap = dynamic_cast<const MutableMap*>(map)) {
    return mutableMap->GetTable().GetBucketCount();
  }
  ADD_FAILURE() << "not a map of the library";
  return 0;
}

// Sets a flag the test owns when it is destroyed.
class Tracked final : public IRZType {
 public:
  explicit Tracked(bool* destroyed) : destroyed_(destroyed) {}
  ~Tracked() override { *destroyed_ = true; }

 private:
  bool* const destroyed_;
};

// A key of a chosen hash, equal to the keys of the same name. It cannot be
// cloned, so maps retain it.
class NamedKey final : public IRZType {
 public:
  NamedKey(const char* name, std::uint32_t hash) : name_(name), hash_(hash) {}

  bool Equals(const IRZType* other) const override {
    const auto* key = dynamic_cast<const NamedKey*>(other);
    return key != nullptr && key->name_ == name_;
  }
  std::uint32_t Hash() const override { return hash_; }
  void Describe(IRZStringAppender& appender) const override {
    appender.AppendCString(name_.c_str());
  }

 private:
  const std::string name_;
  const std::uint32_t hash_;
};

}  // namespace data
}  // namespace rzfoundation

#endif  // TESTS_FOUNDATION_DATA_MAP_TEST_UTIL_H_
