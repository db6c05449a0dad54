/*
 * Checks how a list's iterator walks, ends and reacts when the list changes under it. The iterator
 * reads items from the live list by index, but fixes the end of its walk when it is made. Walk
 * drains an iterator into texts, after which HasNext is false and Next raises.
 */
#include "foundation/data/list_iter.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/base/exception.h"
#include "foundation/data/iterator.h"
#include "foundation/data/literal.h"
#include "list_test_util.h"
#include "string_test_util.h"

namespace rzfoundation {
namespace data {
namespace {

using ListIterTest = PoolTest;

Texts Walk(IRZIterator* items) {
  Texts texts;
  while (items->HasNext()) texts.push_back(DescriptionOf(items->Next()));
  return texts;
}

TEST_F(ListIterTest, WalksInIndexOrderThenRefuses) {
  const IRZList* const lists[] = {ListOf({"a", "b", "c"}), MutableListOf({"a", "b", "c"})};
  for (const IRZList* list : lists) {
    const std::int32_t count = list->RetainCount();
    IRZIterator* items = list->NewIterator();
    // Making an iterator adds no reference to the list, so the list has to outlive it.
    EXPECT_EQ(list->RetainCount(), count);
    EXPECT_EQ(Walk(items), (Texts{"a", "b", "c"}));
    EXPECT_EQ(MessageOf<base::RZIllegalState>([&] { items->Next(); }), "current_ == limit_");
    EXPECT_FALSE(items->HasNext());
  }
}

TEST_F(ListIterTest, NextOnAnEmptyList) {
  IRZIterator* items = MutableListWithCapacity(4)->NewIterator();
  EXPECT_FALSE(items->HasNext());
  EXPECT_EQ(MessageOf<base::RZIllegalState>([&] { items->Next(); }), "current_ == limit_");
}

TEST_F(ListIterTest, StopsAtTheCountItWasMadeWith) {
  IRZMutableList* list = MutableListOf({"a", "b"});
  IRZIterator* items = list->NewIterator();
  list->Insert(0, RZ_LITERAL("z"));
  // The insertion makes the list z, a, b, but the limit is still 2, so "b" is not reached.
  EXPECT_EQ(Walk(items), (Texts{"z", "a"}));
}

TEST_F(ListIterTest, AListThatShrankIsOutOfRange) {
  IRZMutableList* list = MutableListOf({"a", "b", "c"});
  IRZIterator* items = list->NewIterator();
  EXPECT_EQ(DescriptionOf(items->Next()), "a");
  list->RemoveRange(RZRange{1, 2});
  EXPECT_TRUE(items->HasNext());
  // The position is 1 and the limit still 3, so HasNext says yes, but the list's own index check
  // refuses index 1 of a single item.
  EXPECT_EQ(MessageOf<base::RZOutOfRange>([&] { items->Next(); }), "Index out of bounds 1  [0:1]");
}

}  // namespace
}  // namespace data
}  // namespace rzfoundation
