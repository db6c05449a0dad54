// The table under every map: sizing, bucket indexes, growth and the order in
// which entries come out, which serialized maps depend on.
#include "foundation/data/hash_map.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/base/exception.h"
#include "foundation/base/ref.h"
#include "foundation/data/literal.h"
#include "foundation/data/string_factory.h"
#include "map_test_util.h"
#include "string_test_util.h"

namespace rzfoundation {
namespace data {
namespace {

using impl::HashMap;
using Keys = std::vector<std::string>;

// Gives the same literal object for the same text, so results can also be compared by pointer, as
// IteratorAtEnd does.
IRZString* Key(const char* text) {
  return MakeLiteral(text, static_cast<std::int32_t>(std::strlen(text)));
}

// The keys are strings made at run time, while lookups use literals from Key. Get finds an entry
// only if both kinds hash alike and compare equal by content.
void PutAll(HashMap& table, const Keys& keys) {
  for (const std::string& key : keys) table.Put(StringWithUTF8(key.c_str()), RZ_LITERAL("v"));
}

using HashMapTest = PoolTest;

// The exact values matter, not just a good distribution: the bucket is taken from the spread hash,
// so a change here would change the iteration order.
TEST_F(HashMapTest, SpreadMixesTheHash) {
  const struct {
    std::uint32_t hash;
    std::uint32_t spread;
  } cases[] = {
      {0, 0xFF83EF00},          {1, 0xFF83CEE7},          {1062, 0xFF07099A},
      {0x80000000, 0x7FC1F780}, {0xFFFFFFFF, 0x000021D6},
  };
  for (const auto& c : cases) EXPECT_EQ(HashMap::Spread(c.hash), c.spread) << c.hash;
}

TEST_F(HashMapTest, BucketsOfStringKeys) {
  const struct {
    const char* key;
    std::uint32_t bucketOf8;
    std::uint32_t bucketOf16;
  } cases[] = {
      {"a", 2, 10},        {"b", 5, 13},       {"abc", 6, 14}, {"version", 0, 0},
      {"client-id", 0, 8}, {"protocol", 4, 4}, {"pid", 4, 4},
  };
  // The bucket is the spread hash masked with the bucket count minus one. Going from 8 to 16
  // buckets adds one bit, so a key keeps its index or moves up by 8: "a" goes from 2 to 10,
  // "version" stays at 0.
  for (const auto& c : cases) {
    const std::uint32_t spread = HashMap::Spread(Key(c.key)->Hash());
    EXPECT_EQ(spread & 7, c.bucketOf8) << c.key;
    EXPECT_EQ(spread & 15, c.bucketOf16) << c.key;
  }
}

// The count is a power of two, at least 8, of which three quarters hold the requested capacity: 8
// buckets take 6 entries, so 7 need 16, which take 12.
TEST_F(HashMapTest, BucketCountForCapacity) {
  const struct {
    std::int32_t capacity;
    std::int32_t buckets;
  } cases[] = {{0, 8}, {6, 8}, {7, 16}, {12, 16}, {13, 32}, {24, 32}, {25, 64}};
  for (const auto& c : cases) {
    EXPECT_EQ(HashMap(c.capacity).GetBucketCount(), c.buckets) << c.capacity;
  }
}

// Buckets are walked upwards and each chain from its newest entry. In the handshake case "version"
// and "client-id" share bucket 0 and "protocol" and "pid" bucket 4, so the later of each pair
// comes out first.
TEST_F(HashMapTest, IterationIsInBucketOrder) {
  const struct {
    const char* name;
    Keys inserted;
    Keys iterated;
  } cases[] = {
      {"Handshake",
       {"version", "protocol", "client-id", "pid"},
       {"client-id", "version", "pid", "protocol"}},
      {"Request",
       {"qor.serviceId", "qor.function", "qor.request"},
       {"qor.request", "qor.function", "qor.serviceId"}},
      {"AscendingBuckets", {"b", "abc", "a"}, {"a", "b", "abc"}},
  };
  for (const auto& c : cases) {
    HashMap table(0);
    PutAll(table, c.inserted);
    EXPECT_EQ(KeysOf(table.NewIterator()), c.iterated) << c.name;
  }
}

TEST_F(HashMapTest, TheSeventhInsertionGrowsTheTableBeforeLinking) {
  HashMap table(0);
  // Six entries are three quarters of 8 buckets, the most the table holds before it grows.
  PutAll(table, {"a", "b", "c", "d", "e", "f"});
  EXPECT_EQ(table.GetBucketCount(), 8);
  EXPECT_EQ(KeysOf(table.NewIterator()), (Keys{"e", "c", "a", "f", "b", "d"}));

  // "d" and "i" share bucket 14 of 16; "i" is linked after the relinking, so
  // it heads the chain.
  PutAll(table, {"i"});
  EXPECT_EQ(table.GetBucketCount(), 16);
  EXPECT_EQ(table.GetCount(), 7);
  // Growth reorders old entries too: "e" and "c" have changed places since the list above. The
  // order is therefore not stable across insertions.
  EXPECT_EQ(KeysOf(table.NewIterator()), (Keys{"c", "e", "a", "f", "b", "i", "d"}));
  // Every key must still be found after the move, since a lookup now searches the buckets of the
  // larger table.
  for (const char* key : {"a", "b", "c", "d", "e", "f", "i"}) {
    EXPECT_EQ(table.Get(Key(key)), RZ_LITERAL("v")) << key;
  }
}

TEST_F(HashMapTest, GrowsByDoublingAtThreeQuarters) {
  HashMap table(0);
  const struct {
    std::int32_t count;
    std::int32_t buckets;
  } steps[] = {{6, 8}, {7, 16}, {12, 16}, {13, 32}, {24, 32}, {25, 64}};
  // Carried over from step to step, so one table grows through all the sizes and each key is new.
  // The pairs check both sides of a limit: 12 entries still fit 16 buckets, the thirteenth makes
  // it 32.
  std::int32_t inserted = 0;
  for (const auto& step : steps) {
    for (; inserted < step.count; ++inserted) {
      table.Put(StringWithFormat("key%d", inserted), nullptr);
    }
    EXPECT_EQ(table.GetBucketCount(), step.buckets) << step.count;
  }
}

// A chain yields its newest node first.
TEST_F(HashMapTest, RemoveUnlinksFromAnyPlaceOfAChain) {
  // "w" would fall into the same chain but equals none of its keys, so nothing may be removed. The
  // other cases take the head, the middle and the tail, each of which needs a different link
  // changed.
  const struct {
    const char* removed;
    Keys left;
  } cases[] = {
      {"w", {"z", "y", "x"}},
      {"z", {"y", "x"}},
      {"y", {"z", "x"}},
      {"x", {"z", "y"}},
  };
  for (const auto& c : cases) {
    HashMap table(0);
    for (const char* name : {"x", "y", "z"}) {
      // The test's reference ends with each turn of the loop, so the table has to hold its own
      // reference to the key.
      RZRef<NamedKey> key(new NamedKey(name, 7));
      table.Put(key.Get(), nullptr);
    }
    // A separate object with the same name, which shows that Remove finds its entry by equality
    // and not by address.
    RZRef<NamedKey> removed(new NamedKey(c.removed, 7));
    table.Remove(removed.Get());
    EXPECT_EQ(KeysOf(table.NewIterator()), c.left) << c.removed;
    EXPECT_EQ(table.GetCount(), static_cast<std::int32_t>(c.left.size())) << c.removed;
  }
}

TEST_F(HashMapTest, ClearKeepsTheBuckets) {
  HashMap table(0);
  PutAll(table, {"a", "b", "c", "d", "e", "f", "i"});
  table.Clear();
  EXPECT_EQ(table.GetCount(), 0);
  // The table had grown to 16 for its seventh entry and stays at that size, so refilling it need
  // not grow it again.
  EXPECT_EQ(table.GetBucketCount(), 16);
  EXPECT_FALSE(table.NewIterator()->HasNext());
  EXPECT_EQ(table.Get(Key("a")), nullptr);

  PutAll(table, {"b", "a"});
  // Entries put in after Clear follow the usual order for 16 buckets: "a" in 10 before "b" in 13,
  // although "b" went in first.
  EXPECT_EQ(KeysOf(table.NewIterator()), (Keys{"a", "b"}));
}

// Tables made for three entries: the first entries sit in nodes reserved
// with the buckets, later ones in nodes of their own, and Clear frees the
// reserved ones for reuse.
TEST_F(HashMapTest, EditsAcrossTheReservedNodes) {
  const struct {
    const char* name;
    Keys put;
    Keys removed;
    bool clearThenPutAgain;
    Keys left;
  } cases[] = {
      {"BeyondTheReserve", {"a", "b", "c", "d", "e"}, {}, false, {"e", "d", "c", "b", "a"}},
      {"RemoveReservedAndOwnNodes", {"a", "b", "c", "d", "e"}, {"b", "e"}, false, {"d", "c", "a"}},
      {"RefillAfterClear", {"a", "b", "c", "d"}, {"a"}, true, {"d", "c", "b", "a"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Serves as the value of every entry, so its retain count tells how many entries hold it. A
    // node that is dropped without releasing its value shows up as a count that is too high.
    RZRef<NamedKey> value(new NamedKey("value", 1));
    {
      // The inner block destroys the table before the last check, which then sees whether the
      // destructor released all the values.
      HashMap table(3);
      // Keeps the keys alive across Clear, so the same objects can be put in a second time.
      std::vector<RZRef<NamedKey>> keys;
      for (const std::string& name : c.put) {
        keys.emplace_back(new NamedKey(name.c_str(), 7));
        table.Put(keys.back().Get(), value.Get());
      }
      for (const std::string& name : c.removed) {
        RZRef<NamedKey> key(new NamedKey(name.c_str(), 7));
        table.Remove(key.Get());
      }
      if (c.clearThenPutAgain) {
        table.Clear();
        // All the original keys go back in, including "a", which had been removed before. The
        // result is four entries again, newest first.
        for (const RZRef<NamedKey>& key : keys) table.Put(key.Get(), value.Get());
      }
      EXPECT_EQ(KeysOf(table.NewIterator()), c.left);
      // One reference belongs to the test and one to each entry left: with three entries after two
      // removals the count is 4.
      EXPECT_EQ(value->RetainCount(), 1 + static_cast<std::int32_t>(c.left.size()));
      // The walk without an iterator sees the same entries in the same order.
      std::vector<const IRZType*> iterated;
      for (IRZMap::Iterator* entries = table.NewIterator(); entries->HasNext();) {
        iterated.push_back(entries->Next().key);
      }
      std::vector<const IRZType*> walked;
      table.AnyNode([&walked](const auto& node) {
        walked.push_back(node.key);
        // Returning false asks AnyNode to go on, so the walk reaches every node.
        return false;
      });
      EXPECT_EQ(walked, iterated);
    }
    EXPECT_EQ(value->RetainCount(), 1);
  }
}

TEST_F(HashMapTest, IteratorAtEnd) {
  HashMap table(0);
  IRZMap::Iterator* empty = table.NewIterator();
  EXPECT_FALSE(empty->HasNext());
  // Next raises instead of returning an empty entry, so HasNext has to be asked first.
  EXPECT_EQ(MessageOf<base::RZIllegalState>([&] { empty->Next(); }), "Iterator at end");

  table.Put(Key("a"), RZ_LITERAL("1"));
  IRZMap::Iterator* entries = table.NewIterator();
  ASSERT_TRUE(entries->HasNext());
  const RZMapEntry entry = entries->Next();
  EXPECT_EQ(entry.key, Key("a"));
  EXPECT_EQ(entry.value, RZ_LITERAL("1"));
  EXPECT_FALSE(entries->HasNext());
  // Once the single entry has been read, the iterator raises in the same way as one over an empty
  // table.
  EXPECT_EQ(MessageOf<base::RZIllegalState>([&] { entries->Next(); }), "Iterator at end");
}

TEST_F(HashMapTest, IteratorClassName) {
  HashMap table(0);
  EXPECT_EQ(std::string(StringWithFormat("%&", table.NewIterator())->GetUTF8()),
            "rzfoundation::impl::HashMap::EntryIter");
}

TEST_F(HashMapTest, NullKeysAreRefused) {
  HashMap table(0);
  // A null value is allowed, in contrast to a null key. This entry is there to show that the
  // refused calls below leave the table as it was.
  table.Put(Key("a"), nullptr);
  MessageOf<base::RZNullPtr>([&] { table.Get(nullptr); });
  MessageOf<base::RZNullPtr>([&] { table.Put(nullptr, RZ_LITERAL("v")); });
  MessageOf<base::RZNullPtr>([&] { table.PutIfAbsent(nullptr, RZ_LITERAL("v")); });
  MessageOf<base::RZNullPtr>([&] { table.ReplaceValue(nullptr, RZ_LITERAL("v")); });
  MessageOf<base::RZNullPtr>([&] { table.Remove(nullptr); });
  EXPECT_EQ(KeysOf(table.NewIterator()), Keys{"a"});
}

}  // namespace
}  // namespace data
}  // namespace rzfoundation
