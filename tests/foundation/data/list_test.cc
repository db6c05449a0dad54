// What every list shares (items, search, equality, hash, description) and
// the immutable List with its factories.
#include "foundation/data/list.h"

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "foundation/base/exception.h"
#include "foundation/base/ref.h"
#include "foundation/data/inline_list.h"
#include "foundation/data/list_factory.h"
#include "foundation/data/literal.h"
#include "foundation/data/mutable_array_list.h"
#include "list_test_util.h"
#include "string_test_util.h"
#include "tests/foundation/base/tracked_object.h"

namespace rzfoundation {
namespace data {
namespace {

using testing::TrackedObject;

// "<", the class, a blank, "0X" and 16 upper-case hexadecimal digits, ">".
std::string ObjectPart(const char* className, const void* object) {
  // The address part takes 2 + 16 characters and a terminator, 19 bytes in all, so it fits with
  // room to spare.
  char address[32];
  std::snprintf(address, sizeof address, "0X%016" PRIXPTR,
                reinterpret_cast<std::uintptr_t>(object));
  return std::string("<") + className + " " + address + ">";
}

using ListTest = PoolTest;

TEST_F(ListTest, ListWithItemsRetainsEachItemUntilDestroyed) {
  std::vector<int> destroyed;
  RZRef<TrackedObject> first(new TrackedObject(1, &destroyed));
  RZRef<TrackedObject> second(new TrackedObject(2, &destroyed));
  // The same object fills two slots. The list retains once per slot, not once per distinct object,
  // so first goes from 1 to 3 and second from 1 to 2.
  IRZType* items[] = {first.Get(), second.Get(), first.Get()};
  RZRef<IRZList> list(CreateListWithItems(3, items));
  ASSERT_EQ(list->GetCount(), 3);
  for (std::int32_t index = 0; index < 3; ++index) EXPECT_EQ(list->ItemAt(index), items[index]);
  EXPECT_EQ(first->RetainCount(), 3);
  EXPECT_EQ(second->RetainCount(), 2);
  // Destroying the list gives back one reference per slot. The callers' own references remain, so
  // neither object is destroyed.
  list.Reset();
  EXPECT_EQ(first->RetainCount(), 1);
  EXPECT_EQ(second->RetainCount(), 1);
  EXPECT_TRUE(destroyed.empty());
}

TEST_F(ListTest, TheListOutlivesTheCallersReferences) {
  std::vector<int> destroyed;
  IRZType* item = new TrackedObject(1, &destroyed);
  RZRef<IRZList> list(CreateListWithItems(1, &item));
  // From here the list holds the only reference, so the object lives exactly as long as the list
  // does.
  IRZType::Release(item);
  EXPECT_TRUE(destroyed.empty());
  list.Reset();
  EXPECT_EQ(destroyed, std::vector<int>{1});
}

TEST_F(ListTest, ListWithItemsChecksItsArguments) {
  IRZType* a = RZ_LITERAL("a");
  // The null sits at index 1: a count of 3 reaches it and is refused, while a count of 1 stops
  // before it and succeeds.
  IRZType* withNull[] = {a, nullptr, a};
  IRZType* full[] = {a, a};
  // The count is checked before the array, since -1 with a null array reports the length and not
  // the null pointer. With a count of 0 the array is not needed and may be null.
  const struct {
    const char* name;
    std::int32_t count;
    IRZType* const* items;
    const char* failure;
  } cases[] = {
      {"NegativeCount", -1, full, "rzfoundation::base::RZIllegalArgument: length < 0"},
      {"NegativeCountNullArray", -1, nullptr, "rzfoundation::base::RZIllegalArgument: length < 0"},
      {"NullArray", 2, nullptr, "rzfoundation::base::RZNullPtr: "},
      {"NullItem", 3, withNull, "rzfoundation::base::RZNullPtr: "},
      {"NullItemNotCounted", 1, withNull, ""},
      {"ZeroCountNullArray", 0, nullptr, ""},
      {"Two", 2, full, ""},
  };
  for (const auto& c : cases) {
    IRZList* list = nullptr;
    EXPECT_EQ(FailureOf([&] { list = ListWithItems(c.count, c.items); }), c.failure) << c.name;
    // When the call raises, list is still null, so it may be read only in the cases that expect no
    // failure.
    if (*c.failure == '\0') {
      EXPECT_EQ(list->GetCount(), c.count) << c.name;
    }
  }
}

TEST_F(ListTest, CopiesAndClones) {
  IRZMutableList* source = MutableListOf({"a", "b"});
  RZRef<IRZList> copy(CreateListCopy(source));
  RZRef<IRZList> clone(source->Clone());
  // Changing the source after copying shows that the copy and the clone have slots of their own.
  source->Insert(0, RZ_LITERAL("z"));
  for (const IRZList* list : {copy.Get(), clone.Get()}) {
    // Cloning a mutable list gives an immutable List, just as copying it does.
    EXPECT_NE(dynamic_cast<const List*>(list), nullptr);
    EXPECT_EQ(ItemTexts(list), (Texts{"a", "b"}));
    // The source is now z, a, b, so its index 2 is index 1 of the copies. The pointers are equal
    // because copying shares the items and does not clone them.
    EXPECT_EQ(list->ItemAt(1), source->ItemAt(2));
  }
  // Item "a" is held by the autorelease pool, the source, the copy and the clone, which makes 4.
  EXPECT_EQ(source->ItemAt(1)->RetainCount(), 4);

  // An immutable list clones to itself with one more reference. The caller still owns a reference
  // to release, as with a real copy.
  RZRef<IRZList> itself(copy->Clone());
  EXPECT_EQ(itself.Get(), copy.Get());
  EXPECT_EQ(copy->RetainCount(), 2);
  EXPECT_EQ(ItemTexts(IRZType::AutoRelease(CreateListCopy(ListOf({})))), Texts{});
  EXPECT_EQ(FailureOf([] { CreateListCopy(nullptr); }), "rzfoundation::base::RZNullPtr: ");
}

// Both classes, holding "a", "b", "c".
class EveryListTest : public PoolTest {
 protected:
  const std::vector<const IRZList*> lists_{ListOf({"a", "b", "c"}), MutableListOf({"a", "b", "c"})};
};

TEST_F(EveryListTest, ItemAtChecksTheIndex) {
  for (const IRZList* list : lists_) {
    EXPECT_EQ(DescriptionOf(list->ItemAt(2)), "c");
    // The values lie just below the range, at the count itself and at the far negative end. The
    // message prints the range half open, so 3 is outside [0:3].
    for (std::int32_t index : {-1, 3, INT32_MIN}) {
      EXPECT_EQ(MessageOf<base::RZOutOfRange>([&] { list->ItemAt(index); }),
                "Index out of bounds " + std::to_string(index) + "  [0:3]");
    }
  }
}

TEST_F(EveryListTest, GetItemsCopiesARange) {
  for (const IRZList* list : lists_) {
    IRZType* items[3] = {};
    list->GetItems(items, RZRange{1, 2});
    EXPECT_EQ(items[0], list->ItemAt(1));
    EXPECT_EQ(items[1], list->ItemAt(2));
    // A range of length 2 writes two slots from the start of the destination and leaves the third
    // as it was.
    EXPECT_EQ(items[2], nullptr);
    // An empty range may start at the end of the list, and since nothing is written the
    // destination may be null.
    list->GetItems(nullptr, RZRange{3, 0});
    // The message names location + length, not the location: {1, 3} gives 4, {-1, 1} gives 0 and
    // {0, -1} gives -1. An empty range does not excuse a start beyond the end, as {4, 0} shows.
    const struct {
      RZRange range;
      const char* message;
    } failures[] = {
        {{1, 3}, "Index out of bounds 4  [0:3]"},
        {{4, 0}, "Index out of bounds 4  [0:3]"},
        {{-1, 1}, "Index out of bounds 0  [0:3]"},
        {{0, -1}, "Index out of bounds -1  [0:3]"},
    };
    for (const auto& f : failures) {
      EXPECT_EQ(MessageOf<base::RZOutOfRange>([&] { list->GetItems(items, f.range); }), f.message);
    }
    MessageOf<base::RZNullPtr>([&] { list->GetItems(nullptr, RZRange{0, 1}); });
    MessageOf<base::RZNullPtr>([&] { list->GetAllItems(nullptr); });
  }
  // An empty list has nothing to copy, so a null destination is accepted here too.
  ListOf({})->GetAllItems(nullptr);
}

TEST_F(EveryListTest, SearchUsesTheItemsEquality) {
  const IRZList* repeated = MutableListOf({"x", "y", "x"});
  // The stored strings are run-time objects, so finding them by a literal or by a fresh string
  // needs Equals and not pointer identity. Of the two "x" the first index is returned, and null is
  // simply not found.
  const struct {
    const IRZType* object;
    std::int32_t index;
  } cases[] = {
      {RZ_LITERAL("x"), 0}, {StringWithUTF8("y"), 1}, {RZ_LITERAL("z"), -1}, {nullptr, -1}};
  for (const auto& c : cases) {
    EXPECT_EQ(repeated->IndexOf(c.object), c.index);
    EXPECT_EQ(repeated->Contains(c.object), c.index != -1);
  }
  for (const IRZList* list : lists_) {
    EXPECT_TRUE(list->ContainsAll(ListOf({})));
    // Repeats in the argument are not counted: both "c" are matched by the single "c" in the list.
    EXPECT_TRUE(list->ContainsAll(ListOf({"c", "a", "c"})));
    EXPECT_TRUE(list->ContainsAll(list));
    EXPECT_FALSE(list->ContainsAll(MutableListOf({"a", "d"})));
    MessageOf<base::RZNullPtr>([&] { list->ContainsAll(nullptr); });
  }
  EXPECT_FALSE(ListOf({})->ContainsAll(lists_[0]));
}

TEST_F(ListTest, EqualityIsItemByItemInOrder) {
  const IRZList* ab = ListOf({"a", "b"});
  // Literals are of another class than the strings ListOf makes, so this list equals ab only if
  // the items compare by content.
  IRZType* literalItems[] = {RZ_LITERAL("a"), RZ_LITERAL("b")};
  const IRZList* literals = ListWithItems(2, literalItems);
  // Lists of the two classes are compared in both directions, because equality has to be symmetric
  // whichever class receives the call.
  const struct {
    const char* name;
    const IRZList* list;
    const IRZType* other;
    bool equal;
  } cases[] = {
      {"Itself", ab, ab, true},
      {"ListAndMutableList", ab, MutableListOf({"a", "b"}), true},
      {"MutableListAndList", MutableListOf({"a", "b"}), ab, true},
      {"OtherStringClasses", literals, ab, true},
      {"OtherOrder", ab, ListOf({"b", "a"}), false},
      {"Prefix", ab, MutableListOf({"a"}), false},
      {"Longer", ab, ListOf({"a", "b", "c"}), false},
      {"EmptyLists", ListOf({}), MutableListWithCapacity(8), true},
      {"NotAList", ab, RZ_LITERAL("ab"), false},
      {"Null", ab, nullptr, false},
  };
  for (const auto& c : cases) EXPECT_EQ(c.list->Equals(c.other), c.equal) << c.name;
}

TEST_F(ListTest, HashIsTheCount) {
  EXPECT_EQ(ListOf({})->Hash(), 0u);
  // Equal lists have equal counts and so equal hashes, whatever their class. Neither order nor
  // content enters the hash, and inserting into a list changes it.
  EXPECT_EQ(ListOf({"b", "a", "b"})->Hash(), 3u);
  EXPECT_EQ(MutableListOf({"a", "b"})->Hash(), 2u);
}

TEST_F(ListTest, Descriptions) {
  // The lists get names here because each expected text contains the address of the list it
  // describes.
  const IRZList* ab = ListOf({"a", "b"});
  IRZList* empty = ListOf({});
  // The inner list is an item like any other: its whole description, address included, follows the
  // index without further indentation.
  const IRZList* nested = MutableListWithCapacity(0)->Insert(0, empty);
  const struct {
    const char* name;
    const IRZList* list;
    const char* className;
    std::string rest;
  } cases[] = {
      {"TwoItems", ab, "rzfoundation::data::List",
       " { count = 2, values = (\r\n\t0 : a\r\n\t1 : b\r\n) }"},
      {"TwoItemsMutable", MutableListOf({"a", "b"}), "rzfoundation::data::MutableList",
       " { count = 2, values = (\r\n\t0 : a\r\n\t1 : b\r\n) }"},
      {"Empty", empty, "rzfoundation::data::List", " { count = 0, values = (\r\n) }"},
      {"Nested", nested, "rzfoundation::data::MutableList",
       " { count = 1, values = (\r\n\t0 : " + ObjectPart("rzfoundation::data::List", empty) +
           " { count = 0, values = (\r\n) }\r\n) }"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DescriptionOf(c.list), ObjectPart(c.className, c.list) + c.rest) << c.name;
  }
}

}  // namespace
}  // namespace data
}  // namespace rzfoundation
