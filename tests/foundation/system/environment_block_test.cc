/*
 * Feeds hand-made environment blocks to PutEnvironmentEntries and checks which names and values
 * reach the map.
 */
#include "foundation/system/environment_block.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/base/autorelease_pool.h"
#include "foundation/data/map_factory.h"
#include "foundation/data/string.h"
#include "foundation/data/string_factory.h"

namespace rzfoundation {
namespace system {
namespace {

// NUL-separated entries; the final empty entry is added here.
std::basic_string<UniChar> Block(const std::string& entries) {
  std::basic_string<UniChar> block(entries.begin(), entries.end());
  // The first zero ends the last entry and the second is the empty entry that ends the block.
  block.push_back(0);
  block.push_back(0);
  return block;
}

std::string ValueOf(const data::IRZMap* map, const char* name) {
  const IRZType* value = map->Get(data::StringWithUTF8(name));
  return value != nullptr ? static_cast<const data::IRZString*>(value)->GetUTF8() : "<none>";
}

TEST(EnvironmentBlockTest, FirstOfTwoNamesWinsAndHiddenEntriesAreSkipped) {
  base::AutoReleaseScope pool;
  // The explicit length 54 keeps the embedded NULs, at which a plain literal would be cut. PATH
  // holds a second "=", so only the first one may split name from value.
  const std::string entries("=C:=C:\\work\0A=1\0PATH=C:\\bin;D:\\x=y\0NOEQUALS\0A=2\0EMPTY=", 54);
  data::IRZMutableMap* map = data::MutableMapWithCapacity(0);
  PutEnvironmentEntries(Block(entries).c_str(), map);
  // A, PATH and EMPTY remain; the second A adds nothing.
  EXPECT_EQ(map->GetCount(), 3);
  EXPECT_EQ(ValueOf(map, "A"), "1");
  EXPECT_EQ(ValueOf(map, "PATH"), "C:\\bin;D:\\x=y");
  EXPECT_EQ(ValueOf(map, "EMPTY"), "");
  EXPECT_EQ(ValueOf(map, "=C:"), "<none>");
  EXPECT_EQ(ValueOf(map, ""), "<none>");
  EXPECT_EQ(ValueOf(map, "NOEQUALS"), "<none>");
}

TEST(EnvironmentBlockTest, EmptyBlockAddsNothing) {
  base::AutoReleaseScope pool;
  const UniChar empty[] = {0, 0};
  data::IRZMutableMap* map = data::MutableMapWithCapacity(0);
  PutEnvironmentEntries(empty, map);
  EXPECT_EQ(map->GetCount(), 0);
}

}  // namespace
}  // namespace system
}  // namespace rzfoundation
