#include "foundation/data/mutable_array_list.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/base/checked_cast.h"
#include "foundation/base/exception.h"
#include "foundation/base/ref.h"
#include "foundation/data/list_factory.h"
#include "foundation/data/literal.h"
#include "list_test_util.h"
#include "string_test_util.h"
#include "tests/foundation/base/tracked_object.h"

namespace rzfoundation {
namespace data {
namespace {

using testing::TrackedObject;

std::int32_t CapacityOf(IRZMutableList* list) {
  return CheckedCast<MutableList>(list)->GetCapacity();
}

Texts Numbered(int count) {
  Texts texts;
  for (int i = 0; i < count; ++i) texts.push_back(std::to_string(i));
  return texts;
}

using MutableListTest = PoolTest;

TEST_F(MutableListTest, CapacityIsAPowerOfTwoFromTheFirstInsertion) {
  // The constructor argument allocates nothing, and even a hint of 100 leads to 8 slots at the
  // first item. From then on the capacity is the smallest power of two, at least 8, that holds the
  // items: 9 need 16, 17 need 32 and 33 need 64.
  const struct {
    const char* name;
    std::int32_t hint;
    std::vector<int> batches;
    std::vector<std::int32_t> capacities;
  } cases[] = {
      {"HintAllocatesNothing", 100, {}, {}}, {"EmptyAddAllAllocatesNothing", 0, {0}, {0}},
      {"FirstItem", 100, {1}, {8}},          {"NinthItem", 0, {8, 1}, {8, 16}},
      {"NineAtOnce", 0, {9}, {16}},          {"SeventeenthItem", 0, {16, 1}, {16, 32}},
      {"ThirtyThreeAtOnce", 8, {33}, {64}},  {"RoomLeft", 0, {3, 5, 0}, {8, 8, 8}},
  };
  for (const auto& c : cases) {
    IRZMutableList* list = MutableListWithCapacity(c.hint);
    EXPECT_EQ(CapacityOf(list), 0) << c.name;
    std::vector<std::int32_t> capacities;
    for (int batch : c.batches) {
      // A batch of 0 gives an empty vector whose data pointer may be null, which AddAll accepts
      // with a count of 0.
      const std::vector<IRZType*> items = StringsOf(Numbered(batch));
      list->AddAll(batch, items.data());
      // Recording after each batch shows when the growth happens: in RoomLeft 3 + 5 items fill the
      // 8 slots exactly and cause none.
      capacities.push_back(CapacityOf(list));
    }
    EXPECT_EQ(capacities, c.capacities) << c.name;
  }
}

TEST_F(MutableListTest, InsertGrowsOneAtATime) {
  IRZMutableList* list = MutableListWithCapacity(100);
  std::vector<std::int32_t> capacities;
  for (int i = 0; i < 9; ++i) {
    list->Insert(list->GetCount(), RZ_LITERAL("x"));
    capacities.push_back(CapacityOf(list));
  }
  // The eighth item still fits, and the ninth doubles the capacity.
  EXPECT_EQ(capacities, (std::vector<std::int32_t>{8, 8, 8, 8, 8, 8, 8, 8, 16}));
}

TEST_F(MutableListTest, GrowingKeepsTheItemsAroundTheGap) {
  IRZMutableList* list = MutableListOf(Numbered(8));
  // The list is full, so this one call has to grow the storage and open a gap at 3. Items 0 to 2
  // must stay before the gap and 3 to 7 move behind it.
  list->Insert(3, RZ_LITERAL("x"));
  EXPECT_EQ(CapacityOf(list), 16);
  EXPECT_EQ(ItemTexts(list), (Texts{"0", "1", "2", "x", "3", "4", "5", "6", "7"}));
}

TEST_F(MutableListTest, InsertChecksTheIndex) {
  const struct {
    std::int32_t index;
    Texts result;
  } cases[] = {
      {0, {"x", "a", "b"}},
      {1, {"a", "x", "b"}},
      {2, {"a", "b", "x"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ItemTexts(MutableListOf({"a", "b"})->Insert(c.index, RZ_LITERAL("x"))), c.result);
  }
  IRZMutableList* list = MutableListOf({"a", "b"});
  // Insertion may also append, so two items offer the three positions 0 to 2 and the message gives
  // the range as [0:3].
  for (std::int32_t index : {3, -1}) {
    EXPECT_EQ(MessageOf<base::RZOutOfRange>([&] { list->Insert(index, RZ_LITERAL("x")); }),
              "Index out of bounds " + std::to_string(index) + "  [0:3]");
  }
  MessageOf<base::RZNullPtr>([&] { list->Insert(0, nullptr); });
  EXPECT_EQ(ItemTexts(list), (Texts{"a", "b"}));
}

TEST_F(MutableListTest, SetRetainsTheNewItemBeforeReleasingTheOld) {
  std::vector<int> destroyed;
  IRZMutableList* list = MutableListWithCapacity(0);
  {
    // The reference of the test ends with this block, which leaves the list as the only owner.
    RZRef<TrackedObject> only(new TrackedObject(1, &destroyed));
    list->Insert(0, only.Get());
  }
  IRZType* item = list->ItemAt(0);
  ASSERT_EQ(item->RetainCount(), 1);
  // Item and replacement are the same object with a count of 1. Releasing the old one first would
  // bring the count to 0 and destroy it before it could be retained.
  list->Set(0, item);
  EXPECT_TRUE(destroyed.empty());
  EXPECT_EQ(list->ItemAt(0), item);
  EXPECT_EQ(item->RetainCount(), 1);

  list->Set(0, RZ_LITERAL("y"));
  EXPECT_EQ(destroyed, std::vector<int>{1});
  EXPECT_EQ(ItemTexts(list), Texts{"y"});
  // Set does not append: an index equal to the count is refused, although Insert takes it.
  EXPECT_EQ(MessageOf<base::RZOutOfRange>([&] { list->Set(1, RZ_LITERAL("z")); }),
            "Index out of bounds 1  [0:1]");
  MessageOf<base::RZNullPtr>([&] { list->Set(0, nullptr); });
  EXPECT_EQ(ItemTexts(list), Texts{"y"});
}

TEST_F(MutableListTest, AddAllChecksEveryItemFirst) {
  IRZType* x = StringWithUTF8("x");
  IRZType* y = StringWithUTF8("y");
  IRZType* nullAmongThree[] = {x, nullptr, y};
  // Together with the two items present these eight would need 10 slots. The null comes last, so a
  // list that grew or retained while still checking would show it in its capacity or in the count
  // of x.
  IRZType* nullLast[] = {x, x, x, x, x, x, y, nullptr};
  const struct {
    const char* name;
    std::int32_t count;
    IRZType* const* items;
    const char* failure;
  } cases[] = {
      {"NullAmongThree", 3, nullAmongThree, "rzfoundation::base::RZNullPtr: "},
      {"NullLastBeyondTheCapacity", 8, nullLast, "rzfoundation::base::RZNullPtr: "},
      {"NullArray", 1, nullptr, "rzfoundation::base::RZNullPtr: "},
      {"NegativeCount", -2, nullAmongThree, "rzfoundation::base::RZIllegalArgument: length < 0"},
  };
  for (const auto& c : cases) {
    IRZMutableList* list = MutableListOf({"a", "b"});
    EXPECT_EQ(FailureOf([&] { list->AddAll(c.count, c.items); }), c.failure) << c.name;
    EXPECT_EQ(ItemTexts(list), (Texts{"a", "b"})) << c.name;
    // The capacity is still 8, so the items are checked before any storage is replaced.
    EXPECT_EQ(CapacityOf(list), 8) << c.name;
    EXPECT_EQ(x->RetainCount(), 1) << c.name;
    EXPECT_EQ(y->RetainCount(), 1) << c.name;
  }
  IRZMutableList* list = MutableListOf({"a"});
  // With a count of 1 only x is read and the null behind it does not matter. Each call returns the
  // list itself, which is what allows chaining.
  EXPECT_EQ(list->AddAll(0, nullptr)->AddAll(1, nullAmongThree), list);
  EXPECT_EQ(ItemTexts(list), (Texts{"a", "x"}));
  EXPECT_EQ(x->RetainCount(), 2);
}

TEST_F(MutableListTest, RemoveRangeReleasesTheRangeAndKeepsTheCapacity) {
  std::vector<int> destroyed;
  IRZMutableList* list = MutableListWithCapacity(0);
  for (int id = 1; id <= 9; ++id) {
    RZRef<TrackedObject> item(new TrackedObject(id, &destroyed));
    list->Insert(list->GetCount(), item.Get());
  }
  // The first call removes the ids 2 and 3 and leaves seven items. The second range is empty and
  // starts right at the end, which is allowed and releases nothing.
  list->RemoveRange(RZRange{1, 2})->RemoveRange(RZRange{7, 0});
  EXPECT_EQ(destroyed, (std::vector<int>{2, 3}));
  std::vector<int> left;
  for (std::int32_t index = 0; index < list->GetCount(); ++index) {
    left.push_back(CheckedCast<TrackedObject>(list->ItemAt(index))->Id());
  }
  EXPECT_EQ(left, (std::vector<int>{1, 4, 5, 6, 7, 8, 9}));
  EXPECT_EQ(MessageOf<base::RZOutOfRange>([&] {
              // The range would end at 6 + 2 = 8, beyond the seven items, and that end is the
              // index the message names.
              list->RemoveRange(RZRange{6, 2});
            }),
            "Index out of bounds 8  [0:7]");
  list->RemoveRange(RZRange{0, 7});
  EXPECT_EQ(list->GetCount(), 0);
  // Nine insertions brought the capacity to 16, and removing every item does not shrink it.
  EXPECT_EQ(CapacityOf(list), 16);
  EXPECT_EQ(destroyed.size(), 9u);
}

TEST_F(MutableListTest, RemoveAll) {
  // This value only marks the cases that call RemoveAll without a range. It is not passed to the
  // list, where -1 would be out of bounds.
  const RZRange kWhole{-1, 0};
  // Only items inside the range are looked at: {1, 2} covers "b" and the second "a", so the first
  // and the last "a" stay.
  const struct {
    Texts items;
    RZRange range;
    Texts result;
  } cases[] = {
      {{"a", "b", "a", "a"}, kWhole, {"b"}},
      {{"a", "b", "a", "a"}, {1, 2}, {"a", "b", "a"}},
      {{"a", "b", "a", "a"}, {4, 0}, {"a", "b", "a", "a"}},
      {{"a", "a"}, kWhole, {}},
      {{"b", "c"}, kWhole, {"b", "c"}},
      {{}, kWhole, {}},
  };
  for (const auto& c : cases) {
    IRZMutableList* list = MutableListOf(c.items);
    IRZMutableList* result = c.range.location == kWhole.location
                                 ? list->RemoveAll(RZ_LITERAL("a"))
                                 : list->RemoveAll(RZ_LITERAL("a"), c.range);
    EXPECT_EQ(result, list);
    EXPECT_EQ(ItemTexts(list), c.result);
  }
  IRZMutableList* list = MutableListOf({"a", "b", "a", "a"});
  EXPECT_EQ(MessageOf<base::RZOutOfRange>([&] {
              list->RemoveAll(RZ_LITERAL("a"), {2, 3});
            }),
            "Index out of bounds 5  [0:4]");
  // The range is checked before anything is removed, so even the matches at 2 and 3 are still
  // there.
  EXPECT_EQ(ItemTexts(list), (Texts{"a", "b", "a", "a"}));
}

TEST_F(MutableListTest, RemoveAllReleasesEachRemovedItem) {
  IRZType* a = StringWithUTF8("a");
  IRZType* items[] = {a, RZ_LITERAL("b"), a, a};
  IRZMutableList* list = MutableListWithCapacity(0)->AddAll(4, items);
  // One reference belongs to the autorelease pool and three to the slots of the list.
  ASSERT_EQ(a->RetainCount(), 4);
  // The argument is another object than a, so the items are matched by Equals. Each of the three
  // slots gives back its own reference.
  list->RemoveAll(RZ_LITERAL("a"));
  EXPECT_EQ(a->RetainCount(), 1);
}

TEST_F(MutableListTest, DestroyingTheListReleasesEveryItem) {
  std::vector<int> destroyed;
  RZRef<IRZMutableList> list(CreateMutableList(0));
  for (int id = 1; id <= 3; ++id) {
    RZRef<TrackedObject> item(new TrackedObject(id, &destroyed));
    // Inserting at the front puts the newest item first, so the list holds 3, 2, 1.
    list->Insert(0, item.Get());
  }
  list.Reset();
  // The ids appear in list order, so the items are released from index 0 upwards.
  EXPECT_EQ(destroyed, (std::vector<int>{3, 2, 1}));
}

// The list holds each adopted item with the count it was made with, and
// gives that count back when it goes.
TEST_F(MutableListTest, AdoptTakesOverTheCallersCount) {
  std::vector<int> destroyed;
  RZRef<MutableList> list(new MutableList);
  list->Insert(0, RZ_LITERAL("first"));
  std::vector<std::int32_t> capacities;
  for (int id = 1; id <= 17; ++id) {
    auto* item = new TrackedObject(id, &destroyed);
    list->Adopt(item);
    EXPECT_EQ(item->RetainCount(), 1) << id;
    capacities.push_back(list->GetCapacity());
  }
  // It grows as it does for any insertion.
  EXPECT_EQ(capacities, (std::vector<std::int32_t>{8, 8, 8, 8, 8, 8, 8, 16, 16, 16, 16, 16, 16, 16,
                                                   16, 32, 32}));
  ASSERT_EQ(list->GetCount(), 18);
  for (std::int32_t index = 1; index < 18; ++index) {
    EXPECT_EQ(CheckedCast<TrackedObject>(list->ItemAt(index))->Id(), index);
  }
  EXPECT_TRUE(destroyed.empty());
  list->RemoveRange(RZRange{1, 1});
  EXPECT_EQ(destroyed, std::vector<int>{1});
  list.Reset();
  EXPECT_EQ(destroyed.size(), 17u);
}

TEST_F(MutableListTest, ANegativeCapacityIsRefused) {
  EXPECT_EQ(MessageOf<base::RZIllegalArgument>([] { CreateMutableList(-1); }), "size < 0");
  EXPECT_EQ(MessageOf<base::RZIllegalArgument>([] { MutableListWithCapacity(INT32_MIN); }),
            "size < 0");
  // Zero is the smallest size accepted and gives an empty list owned by the caller.
  RZRef<IRZMutableList> empty(CreateMutableList(0));
  EXPECT_EQ(empty->GetCount(), 0);
  EXPECT_EQ(empty->RetainCount(), 1);
}

}  // namespace
}  // namespace data
}  // namespace rzfoundation
