// Editing a MutableMap: the put operations, what the map owns and how it
// stores its keys.
#include "foundation/data/mutable_hashed_map.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "foundation/base/exception.h"
#include "foundation/base/ref.h"
#include "foundation/data/literal.h"
#include "foundation/data/map_factory.h"
#include "foundation/data/string_factory.h"
#include "foundation/data/utf16_string.h"
#include "map_test_util.h"
#include "string_test_util.h"

namespace rzfoundation {
namespace data {
namespace {

using Keys = std::vector<std::string>;
using Edit = std::function<void(IRZMutableMap* map, IRZType* key, IRZType* value)>;

// These three wrappers drop the returned map and give the put operations one signature, so that
// the table in PutOperations can run them through the same checks.
const Edit kPutIfAbsent = [](IRZMutableMap* map, IRZType* key, IRZType* value) {
  map->PutIfAbsent(key, value);
};
const Edit kReplaceValue = [](IRZMutableMap* map, IRZType* key, IRZType* value) {
  map->ReplaceValue(key, value);
};
const Edit kPut = [](IRZMutableMap* map, IRZType* key, IRZType* value) { map->Put(key, value); };

using MutableMapTest = PoolTest;

// The map holds "k" under a key object of its own; each operation is given an
// equal key that is a different object, or a missing key.
TEST_F(MutableMapTest, PutOperations) {
  // A null valueOfM means that "m" must still be missing after the edit. PutIfAbsent of "m" takes
  // the count from 1 to 2, while ReplaceValue of "m" adds nothing and leaves it at 1.
  const struct {
    const char* name;
    Edit edit;
    const char* key;
    const char* valueOfK;
    const char* valueOfM;
    std::int32_t count;
  } cases[] = {
      {"PutIfAbsentOfAPresentKey", kPutIfAbsent, "k", "old", nullptr, 1},
      {"PutIfAbsentOfAMissingKey", kPutIfAbsent, "m", "old", "new", 2},
      {"ReplaceValueOfAPresentKey", kReplaceValue, "k", "new", nullptr, 1},
      {"ReplaceValueOfAMissingKey", kReplaceValue, "m", "old", nullptr, 1},
      {"PutOfAPresentKey", kPut, "k", "new", nullptr, 1},
      {"PutOfAMissingKey", kPut, "m", "old", "new", 2},
  };
  for (const auto& c : cases) {
    IRZMutableMap* map = MutableMapWithCapacity(0);
    // The pointer is kept for the identity check at the end of the loop, which an equal string
    // would not satisfy.
    UTF16String* firstKey = StringWithUTF8("k");
    map->Put(firstKey, StringWithUTF8("old"));
    c.edit(map, StringWithUTF8(c.key), StringWithUTF8("new"));

    EXPECT_EQ(map->GetCount(), c.count) << c.name;
    EXPECT_EQ(TextOf(map->Get(RZ_LITERAL("k"))), c.valueOfK) << c.name;
    const IRZType* valueOfM = map->Get(RZ_LITERAL("m"));
    // A missing key gives a null value, which must not reach TextOf, so both sides turn null into
    // the text "(none)" before they are compared.
    EXPECT_EQ(valueOfM == nullptr ? "(none)" : TextOf(valueOfM),
              c.valueOfM == nullptr ? "(none)" : c.valueOfM)
        << c.name;
    // Overwriting a value keeps the key object that was stored first: Put and ReplaceValue of "k"
    // change "old" to "new" but do not swap in the equal key they were given.
    EXPECT_EQ(StoredKey(map, "k"), firstKey) << c.name;
  }
}

// The order matters here: "a" and "b" are put in first so that ReplaceValue and Remove work on
// keys that are present. Null values will do, since the returned pointer is what is compared.
TEST_F(MutableMapTest, EditsReturnTheMap) {
  IRZMutableMap* map = MutableMapWithCapacity(0);
  EXPECT_EQ(map->Put(RZ_LITERAL("a"), nullptr), map);
  EXPECT_EQ(map->PutIfAbsent(RZ_LITERAL("b"), nullptr), map);
  EXPECT_EQ(map->ReplaceValue(RZ_LITERAL("b"), nullptr), map);
  EXPECT_EQ(map->Remove(RZ_LITERAL("a")), map);
  EXPECT_EQ(map->Clear(), map);
}

// At the time of the edit the map holds the value's one count. An edit that released the old value
// before retaining the new one would destroy the object it is about to store, because both are the
// same object.
TEST_F(MutableMapTest, StoringTheValueAlreadyThereKeepsItAlive) {
  for (const Edit& edit : {kPut, kReplaceValue}) {
    bool destroyed = false;
    // Held in an RZRef so that Reset below destroys the map at once and the flag can be read
    // straight afterwards.
    RZRef<IRZMutableMap> map(CreateMutableMap(0));
    {
      // The inner scope gives up the test's own reference, which leaves the map as the sole
      // holder.
      RZRef<Tracked> value(new Tracked(&destroyed));
      map->Put(RZ_LITERAL("k"), value.Get());
    }
    IRZType* stored = map->Get(RZ_LITERAL("k"));
    edit(map.Get(), RZ_LITERAL("k"), stored);
    EXPECT_FALSE(destroyed);
    EXPECT_EQ(map->Get(RZ_LITERAL("k")), stored);
    // A count of 1 shows that the edit's retain and release balanced out; 2 would be a leak.
    EXPECT_EQ(stored->RetainCount(), 1);
    map.Reset();
    EXPECT_TRUE(destroyed);
  }
}

// The map holds the only count of a value under "k".
TEST_F(MutableMapTest, ReleasesTheValuesItDrops) {
  const struct {
    const char* name;
    // Takes the RZRef itself and not the map, because the Destruction row has to reset it.
    std::function<void(RZRef<IRZMutableMap>& map)> drop;
  } cases[] = {
      {"Remove", [](RZRef<IRZMutableMap>& map) { map->Remove(RZ_LITERAL("k")); }},
      {"Clear", [](RZRef<IRZMutableMap>& map) { map->Clear(); }},
      {"Put", [](RZRef<IRZMutableMap>& map) { map->Put(RZ_LITERAL("k"), RZ_LITERAL("v")); }},
      {"ReplaceValue",
       [](RZRef<IRZMutableMap>& map) { map->ReplaceValue(RZ_LITERAL("k"), RZ_LITERAL("v")); }},
      {"Destruction", [](RZRef<IRZMutableMap>& map) { map.Reset(); }},
  };
  for (const auto& c : cases) {
    bool destroyed = false;
    RZRef<IRZMutableMap> map(CreateMutableMap(0));
    // The temporary RZRef dies at the end of this statement, so from the next line on the map
    // alone keeps the value alive.
    map->Put(RZ_LITERAL("k"), RZRef<Tracked>(new Tracked(&destroyed)).Get());
    map->Put(RZ_LITERAL("other"), RZ_LITERAL("v"));
    // Were the value already gone here, the check after the drop would prove nothing, so the test
    // stops at this point.
    ASSERT_FALSE(destroyed) << c.name;
    c.drop(map);
    EXPECT_TRUE(destroyed) << c.name;
  }
}

TEST_F(MutableMapTest, ValuesAreRetainedNotCopied) {
  IRZMutableMap* map = MutableMapWithCapacity(0);
  UTF16String* value = StringWithUTF8("v");
  map->Put(RZ_LITERAL("k"), value);
  EXPECT_EQ(map->Get(RZ_LITERAL("k")), value);
  // One count dates from the creation of the string and the second is the map's. Remove gives the
  // map's back, which returns it to 1.
  EXPECT_EQ(value->RetainCount(), 2);
  map->Remove(RZ_LITERAL("k"));
  EXPECT_EQ(value->RetainCount(), 1);
}

// Immutable keys are shared, mutable ones stored as a snapshot, and keys that
// cannot be cloned retained.
TEST_F(MutableMapTest, KeysAreStoredAsTheirClone) {
  // The column shared says whether the stored key is the very object passed in. If so, the map's
  // count brings the key to 2; a snapshot is a separate object, so the key given stays at 1.
  const struct {
    const char* name;
    std::function<IRZType*()> make;
    bool shared;
    std::int32_t countWhileStored;
  } cases[] = {
      {"UTF16String", [] { return StringWithUTF8("k"); }, true, 2},
      {"MutableString", [] { return MutableCopy(RZ_LITERAL("k")); }, false, 1},
      {"NotCloneable", [] { return IRZType::AutoRelease(new NamedKey("k", 1)); }, true, 2},
  };
  for (const auto& c : cases) {
    IRZMutableMap* map = MutableMapWithCapacity(0);
    IRZType* key = c.make();
    map->Put(key, RZ_LITERAL("v"));
    EXPECT_EQ(StoredKey(map, "k") == key, c.shared) << c.name;
    EXPECT_EQ(key->RetainCount(), c.countWhileStored) << c.name;
    // This works for the mutable key too, since its text still equals that of the snapshot.
    map->Remove(key);
    EXPECT_EQ(key->RetainCount(), 1) << c.name;
  }
}

// The caller hands over its counts of the key and the value: the map keeps
// them as they are, stores a snapshot of a mutable key and lets the key go,
// or lets both go when the key is there already.
TEST_F(MutableMapTest, AdoptIfAbsentTakesOverBothCounts) {
  const struct {
    const char* name;
    std::function<IRZType*()> make;
    bool present;
    bool shared;
  } cases[] = {
      {"UTF16String", [] { return StringWithUTF8("m"); }, false, true},
      {"MutableString", [] { return MutableCopy(RZ_LITERAL("m")); }, false, false},
      {"NotCloneable", [] { return IRZType::AutoRelease(new NamedKey("m", 1)); }, false, true},
      {"PresentKey", [] { return StringWithUTF8("m"); }, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RZRef<MutableMap> map(new MutableMap(0));
    if (c.present) map->Put(RZ_LITERAL("m"), RZ_LITERAL("old"));
    // The pool keeps a count of the key, so it outlives what the map does
    // with the count handed over.
    IRZType* key = c.make();
    bool destroyed = false;
    map->AdoptIfAbsent(IRZType::Retain(key), new Tracked(&destroyed));
    EXPECT_EQ(map->GetCount(), 1);
    EXPECT_EQ(destroyed, c.present);
    EXPECT_EQ(StoredKey(map.Get(), "m") == key, c.shared);
    EXPECT_EQ(key->RetainCount(), c.shared ? 2 : 1);
    if (c.present) {
      EXPECT_EQ(map->Get(key), RZ_LITERAL("old"));
    } else {
      EXPECT_EQ(map->Get(key)->RetainCount(), 1);
    }
    map.Reset();
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(key->RetainCount(), 1);
  }
}

TEST_F(MutableMapTest, EditingAMutableKeyAfterwardsDoesNotReachTheMap) {
  IRZMutableMap* map = MutableMapWithCapacity(0);
  IRZMutableString* key = MutableCopy(RZ_LITERAL("k"));
  map->Put(key, RZ_LITERAL("v"));
  // The caller's key now reads "kx" while the entry stays under "k". Were the live object stored,
  // its text would no longer match the hash under which it was filed.
  key->Append(RZ_LITERAL("x"));

  EXPECT_EQ(KeysOf(map), Keys{"k"});
  // Values are compared by pointer, so this relies on RZ_LITERAL giving the same object for the
  // same text wherever it is used.
  EXPECT_EQ(map->Get(RZ_LITERAL("k")), RZ_LITERAL("v"));
  EXPECT_EQ(map->Get(key), nullptr);
  // The snapshot is an immutable UTF16String, not a second mutable string.
  EXPECT_NE(dynamic_cast<UTF16String*>(StoredKey(map, "k")), nullptr);
}

// Lookup, overwriting and removal across kinds work if the kinds agree on both hash and equality.
// A difference in either would show up as a missing value or a second entry.
TEST_F(MutableMapTest, StringKeysOfEveryKindFindEachOther) {
  const struct {
    const char* name;
    std::function<IRZType*()> stored;
    std::function<IRZType*()> probe;
  } cases[] = {
      {"LiteralFindsUTF16String", [] { return StringWithUTF8("key"); },
       [] { return RZ_LITERAL("key"); }},
      {"UTF16StringFindsLiteral", [] { return RZ_LITERAL("key"); },
       [] { return StringWithUTF8("key"); }},
      {"MutableStringFindsLiteral", [] { return RZ_LITERAL("key"); },
       [] { return MutableCopy(RZ_LITERAL("key")); }},
  };
  for (const auto& c : cases) {
    IRZMutableMap* map = MutableMapWithCapacity(0);
    IRZType* storedKey = c.stored();
    map->Put(storedKey, RZ_LITERAL("first"));
    EXPECT_EQ(map->Get(c.probe()), RZ_LITERAL("first")) << c.name;
    // The probe overwrites the entry instead of adding one, so the count stays at 1 and the
    // original key object finds "second".
    map->Put(c.probe(), RZ_LITERAL("second"));
    EXPECT_EQ(map->GetCount(), 1) << c.name;
    EXPECT_EQ(map->Get(storedKey), RZ_LITERAL("second")) << c.name;
    map->Remove(c.probe());
    EXPECT_EQ(map->GetCount(), 0) << c.name;
  }
}

// Get returns null for a null value just as it does for a missing key, so the count and
// ContainsValue are what prove that the entry exists.
TEST_F(MutableMapTest, NullValues) {
  IRZMutableMap* map = MutableMapWithCapacity(0);
  map->Put(RZ_LITERAL("k"), nullptr);
  EXPECT_EQ(map->GetCount(), 1);
  EXPECT_EQ(map->Get(RZ_LITERAL("k")), nullptr);
  EXPECT_TRUE(map->ContainsValue(nullptr));
  map->Put(RZ_LITERAL("k"), RZ_LITERAL("v"));
  EXPECT_FALSE(map->ContainsValue(nullptr));
}

TEST_F(MutableMapTest, ContainsValueAsksTheProbe) {
  IRZMutableMap* map = MutableMapWithCapacity(0);
  map->Put(RZ_LITERAL("a"), StringWithUTF8("one"));
  map->Put(RZ_LITERAL("b"), StringWithUTF8("two"));
  // Values match by text across string kinds: the literal "two" finds a UTF16String. The last row
  // probes with "a", which is present as a key but not as a value.
  const struct {
    IRZType* probe;
    bool contained;
  } cases[] = {
      {RZ_LITERAL("two"), true},
      {MutableCopy(RZ_LITERAL("one")), true},
      {RZ_LITERAL("three"), false},
      {RZ_LITERAL("a"), false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(map->ContainsValue(c.probe), c.contained) << TextOf(c.probe);
  }
}

TEST_F(MutableMapTest, CloneIsAnIndependentMap) {
  IRZMutableMap* map = MutableMapWithCapacity(0);
  map->Put(RZ_LITERAL("a"), RZ_LITERAL("1"));
  map->Put(RZ_LITERAL("b"), RZ_LITERAL("2"));
  // Clone returns a count that the RZRef takes over. The edits that follow overwrite one entry and
  // remove the other, so a table shared with the clone would show in either value or in the count.
  RZRef<IRZMap> clone(map->Clone());
  map->Put(RZ_LITERAL("a"), RZ_LITERAL("changed"));
  map->Remove(RZ_LITERAL("b"));

  // Cloning a mutable map gives a Map, whose values are the same objects as in the source, as the
  // pointer comparisons below show.
  EXPECT_NE(dynamic_cast<Map*>(clone.Get()), nullptr);
  EXPECT_EQ(clone->GetCount(), 2);
  EXPECT_EQ(clone->Get(RZ_LITERAL("a")), RZ_LITERAL("1"));
  EXPECT_EQ(clone->Get(RZ_LITERAL("b")), RZ_LITERAL("2"));
}

}  // namespace
}  // namespace data
}  // namespace rzfoundation
