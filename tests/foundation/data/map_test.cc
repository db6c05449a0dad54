// What every map shares (equality, hash, description, clone) and the
// factories.
#include "foundation/data/map.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <iomanip>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/base/exception.h"
#include "foundation/base/ref.h"
#include "foundation/data/int_value.h"
#include "foundation/data/literal.h"
#include "foundation/data/map_factory.h"
#include "foundation/data/string_factory.h"
#include "map_test_util.h"
#include "string_test_util.h"

namespace rzfoundation {
namespace data {
namespace {

using Keys = std::vector<std::string>;

// "key=value" for each entry, sorted, so that maps can be compared whatever
// their order.
std::vector<std::string> EntriesOf(const IRZMap* map) {
  std::vector<std::string> entries;
  // The loop has no step expression because Next both returns the entry and advances.
  for (IRZMap::Iterator* iterator = map->NewIterator(); iterator->HasNext();) {
    const RZMapEntry entry = iterator->Next();
    entries.push_back(TextOf(entry.key) + "=" + TextOf(entry.value));
  }
  std::sort(entries.begin(), entries.end());
  return entries;
}

// Each value is its key with "!" added, so "c" maps to "c!". Maps built from the same keys are
// therefore equal, whatever capacity they were given.
IRZMutableMap* MutableMapOf(std::int32_t capacity, const Keys& keys) {
  IRZMutableMap* map = MutableMapWithCapacity(capacity);
  for (const std::string& key : keys) {
    map->Put(StringWithUTF8(key.c_str()), StringWithFormat("%s!", key.c_str()));
  }
  return map;
}

// The generic object part of a description: "<", class, blank, "0X" and 16
// upper-case hexadecimal digits, ">".
std::string ObjectPart(const char* className, const void* object) {
  std::ostringstream text;
  text << "<" << className << " 0X" << std::uppercase << std::hex << std::setw(16)
       << std::setfill('0') << reinterpret_cast<std::uintptr_t>(object) << ">";
  return text.str();
}

using MapTest = PoolTest;

TEST_F(MapTest, Equality) {
  IRZMutableMap* ce = MutableMapOf(0, {"c", "e"});
  // In 8 buckets "e" comes before "c", in 16 after it.
  IRZMutableMap* ecLarger = MutableMapOf(7, {"e", "c"});
  // If both maps had the same order, the OtherOrder cases below would pass without testing
  // anything, so the test stops here in that event.
  ASSERT_NE(KeysOf(ce), KeysOf(ecLarger));
  IRZMap* fixedCe = IRZType::AutoRelease(CreateMapCopy(ce));
  // Put on a key already present replaces its value: "e" now maps to "x" instead of "e!", while
  // the keys and the count stay those of ce.
  IRZMutableMap* otherValue = MutableMapOf(0, {"c", "e"})->Put(RZ_LITERAL("e"), RZ_LITERAL("x"));
  IRZMutableMap* withNull = MutableMapWithCapacity(0)->Put(RZ_LITERAL("n"), nullptr);
  // OtherKey and OtherValue have the same count as ce, so comparing counts is not enough to tell
  // them apart. Pairs that differ in class, order or value are also tried the other way round,
  // since equality has to be symmetric.
  const struct {
    const char* name;
    const IRZMap* map;
    const IRZType* other;
    bool equal;
  } cases[] = {
      {"Itself", ce, ce, true},
      {"OtherOrderAndSize", ce, ecLarger, true},
      {"OtherOrderAndSizeReversed", ecLarger, ce, true},
      {"MapAndMutableMap", fixedCe, ce, true},
      {"MutableMapAndMap", ce, fixedCe, true},
      {"OtherValue", ce, otherValue, false},
      {"OtherValueReversed", otherValue, ce, false},
      {"FewerEntries", ce, MutableMapOf(0, {"c"}), false},
      {"MoreEntries", ce, MutableMapOf(0, {"c", "e", "f"}), false},
      {"OtherKey", ce, MutableMapOf(0, {"c", "f"}), false},
      {"EmptyMaps", MutableMapWithCapacity(0), MapWithKeysAndValues(nullptr, nullptr), true},
      {"NullValues", withNull, MutableMapWithCapacity(5)->Put(RZ_LITERAL("n"), nullptr), true},
      {"NotAMap", ce, RZ_LITERAL("c"), false},
      {"Null", ce, nullptr, false},
  };
  for (const auto& c : cases) EXPECT_EQ(c.map->Equals(c.other), c.equal) << c.name;
}

TEST_F(MapTest, HashIsTheCount) {
  EXPECT_EQ(MutableMapWithCapacity(0)->Hash(), 0u);
  EXPECT_EQ(MutableMapOf(0, {"a", "b", "c"})->Hash(), 3u);
  // The source has 256 buckets for its two entries, yet the hash follows the entries and not the
  // table.
  EXPECT_EQ(IRZType::AutoRelease(CreateMapCopy(MutableMapOf(100, {"a", "b"})))->Hash(), 2u);
}

TEST_F(MapTest, Descriptions) {
  // "b" goes in first but "a" is described first, because a description follows the order of the
  // buckets and not that of insertion.
  IRZMutableMap* pair = MutableMapWithCapacity(0);
  pair->Put(RZ_LITERAL("b"), RZ_LITERAL("2"));
  pair->Put(RZ_LITERAL("a"), RZ_LITERAL("1"));
  IRZMutableMap* one = MutableMapWithCapacity(0)->Put(RZ_LITERAL("a"), Int::CreateAutoreleased(1));
  IRZMap* empty = MapWithKeysAndValues(nullptr, nullptr);
  // A null value is a real entry: it is counted and described as "(null)".
  IRZMutableMap* withNull = MutableMapWithCapacity(0)->Put(RZ_LITERAL("n"), nullptr);
  const struct {
    const char* name;
    const IRZMap* map;
    const char* className;
    std::string rest;
  } cases[] = {
      {"TwoEntries", pair, "rzfoundation::data::MutableMap",
       " { count = 2, pairs = (\r\n\ta = 1\r\n\tb = 2\r\n) }"},
      {"IntValue", one, "rzfoundation::data::MutableMap",
       " { count = 1, pairs = (\r\n\ta = 1\r\n) }"},
      {"Empty", empty, "rzfoundation::data::Map", " { count = 0, pairs = (\r\n) }"},
      {"NullValue", withNull, "rzfoundation::data::MutableMap",
       " { count = 1, pairs = (\r\n\tn = (null)\r\n) }"},
  };
  for (const auto& c : cases) {
    // The address in the description is that of the map itself, so the expected text can only be
    // put together at run time.
    EXPECT_EQ(TextOf(c.map), ObjectPart(c.className, c.map) + c.rest) << c.name;
  }
}

TEST_F(MapTest, ClassNames) {
  const struct {
    const IRZType* object;
    const char* className;
  } cases[] = {
      {MutableMapWithCapacity(0), "rzfoundation::data::MutableMap"},
      {MapWithKeysAndValues(nullptr, nullptr), "rzfoundation::data::Map"},
      {MutableMapWithCapacity(0)->NewIterator(), "rzfoundation::impl::HashMap::EntryIter"},
  };
  for (const auto& c : cases) {
    // "%&" writes the class name alone, where "%@" writes the description. The conversion to
    // std::string makes the comparison one of texts and not of pointers.
    EXPECT_EQ(std::string(StringWithFormat("%&", c.object)->GetUTF8()), c.className);
  }
}

TEST_F(MapTest, AMapClonesToItself) {
  IRZMap* map = MapWithKeysAndValues(RZ_LITERAL("a"), RZ_LITERAL("1"), nullptr);
  // Clone returns the same immutable map with one more reference, which the RZRef gives back at
  // the end of the test.
  RZRef<IRZMap> clone(map->Clone());
  EXPECT_EQ(clone.Get(), map);
  EXPECT_EQ(map->RetainCount(), 2);
}

// The bucket count is a power of two, at least 8, and leaves a quarter of the table free: 8
// buckets take 6 entries, so 7 need 16. For 100 entries 128 buckets would allow only 96, so the
// table gets 256.
TEST_F(MapTest, CreateMutableMap) {
  const struct {
    std::int32_t capacity;
    std::int32_t buckets;
  } cases[] = {{0, 8}, {6, 8}, {7, 16}, {100, 256}};
  for (const auto& c : cases) {
    // The Create function hands over a reference, and the RZRef takes it without adding another,
    // so the count is 1.
    RZRef<IRZMutableMap> owned(CreateMutableMap(c.capacity));
    EXPECT_EQ(owned->RetainCount(), 1);
    EXPECT_EQ(owned->GetCount(), 0);
    EXPECT_EQ(BucketCountOf(owned.Get()), c.buckets) << c.capacity;
    EXPECT_EQ(BucketCountOf(MutableMapWithCapacity(c.capacity)), c.buckets) << c.capacity;
  }
  EXPECT_EQ(MessageOf<base::RZIllegalArgument>([] { CreateMutableMap(-1); }), "size < 0");
  EXPECT_EQ(MessageOf<base::RZIllegalArgument>([] { MutableMapWithCapacity(-1); }), "size < 0");
  // More buckets than the table can index fail like any bucket array that
  // cannot be allocated.
  EXPECT_THROW(CreateMutableMap(INT32_MAX), std::bad_alloc);
}

TEST_F(MapTest, CreateMapCopy) {
  // A capacity of 100 gives the source 256 buckets, many more than its seven entries need.
  IRZMutableMap* source = MutableMapOf(100, {"a", "b", "c", "d", "e", "f", "g"});
  RZRef<IRZMap> copy(CreateMapCopy(source));
  EXPECT_EQ(copy->RetainCount(), 1);
  EXPECT_EQ(EntriesOf(copy.Get()), EntriesOf(source));
  // The copy is sized for the seven entries it holds, which need 16 buckets, and does not inherit
  // the 256 of the source.
  EXPECT_EQ(BucketCountOf(copy.Get()), 16);
  // Both maps return the same value object, so the copy shares values and does not clone them.
  EXPECT_EQ(copy->Get(RZ_LITERAL("g")), source->Get(RZ_LITERAL("g")));

  MessageOf<base::RZNullPtr>([] { CreateMapCopy(nullptr); });
}

TEST_F(MapTest, MapWithKeysAndValues) {
  IRZType* k1 = RZ_LITERAL("k1");
  IRZType* k2 = RZ_LITERAL("k2");
  IRZType* k3 = RZ_LITERAL("k3");
  IRZType* k4 = RZ_LITERAL("k4");
  IRZType* k5 = RZ_LITERAL("k5");
  IRZType* k6 = RZ_LITERAL("k6");
  IRZType* k7 = RZ_LITERAL("k7");
  IRZType* v = RZ_LITERAL("v");
  IRZType* w = RZ_LITERAL("w");
  // The arguments are read as pairs up to the first null, whether it stands for a key or a value.
  // A key whose value is null is dropped with everything after it, so k1, v, k2, null, k3, v
  // leaves only k1. For equal keys the first value stays, unlike with Put, which replaces it.
  const struct {
    const char* name;
    // The calls differ in their number of arguments, so each case keeps a function that makes the
    // map and not the arguments themselves.
    std::function<IRZMap*()> make;
    std::vector<std::string> entries;
    std::int32_t buckets;
  } cases[] = {
      {"FirstKeyNull", [&] { return MapWithKeysAndValues(nullptr, v, k2, v, nullptr); }, {}, 8},
      {"FirstValueNull", [&] { return MapWithKeysAndValues(k1, nullptr, k2, v, nullptr); }, {}, 8},
      {"OnePair", [&] { return MapWithKeysAndValues(k1, v, nullptr); }, {"k1=v"}, 8},
      {"TwoPairs",
       [&] { return MapWithKeysAndValues(k1, v, k2, w, nullptr); },
       {"k1=v", "k2=w"},
       8},
      {"KeyWithoutValue", [&] { return MapWithKeysAndValues(k1, v, k2, nullptr); }, {"k1=v"}, 8},
      {"EndsAtANullValue",
       [&] { return MapWithKeysAndValues(k1, v, k2, nullptr, k3, v, nullptr); },
       {"k1=v"},
       8},
      {"EndsAtANullKey",
       [&] { return MapWithKeysAndValues(k1, v, k2, v, nullptr, k3, v, nullptr); },
       {"k1=v", "k2=v"},
       8},
      {"FirstOfEqualKeysWins",
       [&] { return MapWithKeysAndValues(k1, v, k1, w, nullptr); },
       {"k1=v"},
       8},
      {"SixPairs",
       [&] { return MapWithKeysAndValues(k1, v, k2, v, k3, v, k4, v, k5, v, k6, v, nullptr); },
       {"k1=v", "k2=v", "k3=v", "k4=v", "k5=v", "k6=v"},
       8},
      {"SevenPairs",
       [&] {
         // Seven pairs are one more than 8 buckets take, so this is the smallest case that needs
         // 16.
         return MapWithKeysAndValues(k1, v, k2, v, k3, v, k4, v, k5, v, k6, v, k7, v, nullptr);
       },
       {"k1=v", "k2=v", "k3=v", "k4=v", "k5=v", "k6=v", "k7=v"},
       16},
      // Sized for seven pairs although the duplicate leaves six entries.
      {"SevenPairsWithADuplicate",
       [&] {
         return MapWithKeysAndValues(k1, v, k2, v, k3, v, k4, v, k5, v, k6, v, k1, w, nullptr);
       },
       {"k1=v", "k2=v", "k3=v", "k4=v", "k5=v", "k6=v"},
       16},
  };
  for (const auto& c : cases) {
    IRZMap* map = c.make();
    EXPECT_EQ(EntriesOf(map), c.entries) << c.name;
    EXPECT_EQ(BucketCountOf(map), c.buckets) << c.name;
  }
}

TEST_F(MapTest, CreateMapWithKeysAndValuesIsOwned) {
  RZRef<IRZMap> map(CreateMapWithKeysAndValues(RZ_LITERAL("k"), RZ_LITERAL("v"), nullptr));
  EXPECT_EQ(map->RetainCount(), 1);
  // Comparing pointers is enough here, because the same literal text always gives the same object.
  EXPECT_EQ(map->Get(RZ_LITERAL("k")), RZ_LITERAL("v"));
}

TEST_F(MapTest, HandshakeMap) {
  // Builds a map of mixed values, Int objects beside a string, with a null after the last pair to
  // end the arguments.
  IRZMap* map = MapWithKeysAndValues(RZ_LITERAL("version"), Int::CreateAutoreleased(300),
                                     RZ_LITERAL("protocol"), Int::CreateAutoreleased(300),
                                     RZ_LITERAL("client-id"), StringWithUTF8("host.exe-4660"),
                                     RZ_LITERAL("pid"), Int::CreateAutoreleased(4660), nullptr);
  EXPECT_EQ(map->GetCount(), 4);
  EXPECT_EQ(BucketCountOf(map), 8);
  // This is the bucket order, fixed by the hashes of the keys and the 8 buckets. A change to the
  // string hash or to the sizing of the table can reorder the keys although the entries are still
  // right.
  EXPECT_EQ(KeysOf(map), (Keys{"client-id", "version", "pid", "protocol"}));
  EXPECT_EQ(TextOf(map->Get(RZ_LITERAL("pid"))), "4660");
}

}  // namespace
}  // namespace data
}  // namespace rzfoundation
