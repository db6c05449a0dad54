/*
 * Checks literal strings: equal text gives one shared object, which is immortal, clones to itself
 * and is the same in every thread. MakeLiteral and RZ_LITERAL draw on one process-wide cache, so a
 * literal made in one test is still there in the next. FillCache brings that cache to its limit,
 * and is therefore called only in death tests, whose child process keeps the full cache away from
 * the other tests.
 */
#include "foundation/data/literal.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "foundation/base/exception.h"
#include "foundation/data/ascii_encoding.h"
#include "foundation/data/literal_cache.h"
#include "foundation/data/string_factory.h"
#include "foundation/data/utf8_encoding.h"
#include "string_test_util.h"

namespace rzfoundation {
namespace data {
namespace {

using LiteralTest = PoolTest;

TEST_F(LiteralTest, OneTextOneObject) {
  static const char kText[] = "abc";
  RZLiteral* literal = MakeLiteral(kText, 3);
  EXPECT_EQ(MakeLiteral(kText, 3), literal);
  static const char kCopy[] = "abc";
  // kCopy is a separate array, so the match is made by content and not by the address of the text.
  EXPECT_EQ(MakeLiteral(kCopy, 3), literal);
  EXPECT_EQ(RZ_LITERAL("abc"), literal);
  // The length is part of the identity: the same pointer with length 2 stands for "ab", another
  // literal.
  EXPECT_NE(MakeLiteral(kText, 2), literal);
  EXPECT_EQ(MakeLiteral(kText, 2)->GetLength(), 2);
  EXPECT_EQ(EmptyString(), MakeLiteral("", 0));
  EXPECT_EQ(EmptyString()->GetLength(), 0);
}

TEST_F(LiteralTest, GetUTF8IsTheTextItself) {
  static const char kText[] = "the very text";
  // The subtraction leaves out the terminator, giving the length of 13 that is passed as a number
  // below.
  RZLiteral* literal = MakeLiteral(kText, sizeof kText - 1);
  EXPECT_EQ(literal->GetUTF8(), literal->CString(UTF8::Instance()));
  EXPECT_EQ(literal->CString(ASCII::Instance()), literal->GetUTF8());
  EXPECT_EQ(MakeLiteral("the very text", 13)->GetUTF8(), literal->GetUTF8());
}

TEST_F(LiteralTest, ImmortalAndItsOwnClone) {
  RZLiteral* literal = RZ_LITERAL("immortal");
  EXPECT_EQ(literal->RetainCount(), base::kImmortalCount);
  IRZType::Retain(literal);
  IRZType::Release(literal);
  // This is one release more than there were retains. On a counted object it would drop a
  // reference the test does not own, but an immortal count does not move.
  IRZType::Release(literal);
  IRZType::AutoRelease(literal);
  EXPECT_EQ(literal->Clone(), literal);
  EXPECT_EQ(literal->RetainCount(), base::kImmortalCount);
}

TEST_F(LiteralTest, ArgumentChecks) {
  MessageOf<base::RZNullPtr>([] { MakeLiteral(nullptr, 0); });
  EXPECT_EQ(MessageOf<base::RZIllegalArgument>([] { MakeLiteral("x", -1); }), "length < 0");
}

TEST_F(LiteralTest, EqualsWrappersByBytes) {
  static const char kText[] = "bytes";
  RZASCIIWrapper wrapper(kText, 5);
  EXPECT_TRUE(RZ_LITERAL("bytes")->Equals(&wrapper));
  // "byte" differs from the wrapper in length, "bytez" only in its last byte.
  EXPECT_FALSE(RZ_LITERAL("byte")->Equals(&wrapper));
  EXPECT_FALSE(RZ_LITERAL("bytez")->Equals(&wrapper));
  EXPECT_TRUE(RZ_LITERAL("bytes")->Equals(StringWithUTF8("bytes")));
}

TEST_F(LiteralTest, ThreadsShareEachLiteral) {
  static char texts[20][16];
  for (int i = 0; i < 20; ++i) std::snprintf(texts[i], sizeof texts[i], "shared-%d", i);
  // All eight vectors exist before the first thread starts and each thread appends to its own, so
  // no reference moves and no lock is needed.
  std::vector<std::vector<RZLiteral*>> seen(8);
  std::vector<std::thread> threads;
  for (auto& literals : seen) {
    threads.emplace_back([&literals] {
      for (auto& text : texts) literals.push_back(MakeLiteral(text, std::strlen(text)));
    });
  }
  for (auto& thread : threads) thread.join();
  for (const auto& literals : seen) EXPECT_EQ(literals, seen[0]);
}

// Fills the cache to its limit with new texts, in static storage as literals
// require; true when the cache then holds exactly its limit and every text
// made so far still resolves to its literal.
bool FillCache() {
  constexpr int kLimit = impl::RZLiteralCache::kMaxEntries;
  impl::RZLiteralCache& cache = impl::RZLiteralCache::Shared();
  // This entry exists before the loop, so fewer than kLimit fillers are needed and i stays within
  // texts.
  RZLiteral* early = RZ_LITERAL("made before the fill");
  static char texts[kLimit][24];
  std::vector<RZLiteral*> made;
  for (int i = 0; cache.GetCount() < kLimit; ++i) {
    std::snprintf(texts[i], sizeof texts[i], "filler-%d", i);
    made.push_back(MakeLiteral(texts[i], std::strlen(texts[i])));
  }
  // Asking again must find the old objects and add nothing, which the final count confirms.
  for (std::size_t i = 0; i < made.size(); ++i) {
    if (MakeLiteral(texts[i], std::strlen(texts[i])) != made[i]) return false;
  }
  return MakeLiteral("made before the fill", 20) == early && cache.GetCount() == kLimit;
}

using LiteralCacheDeathTest = LiteralTest;

TEST_F(LiteralCacheDeathTest, HoldsItsLimit) {
  // The result of FillCache leaves the child process as its exit code, 0 for success.
  EXPECT_EXIT(std::exit(FillCache() ? 0 : 1), ::testing::ExitedWithCode(0), "");
}

TEST_F(LiteralCacheDeathTest, OneMoreTextEndsTheProcess) {
  EXPECT_DEATH(
      {
        if (FillCache()) MakeLiteral("one text too many", 17);
      },
      "Fatal error in rzfoundation::impl::RZLiteralCache::Add\\s+- Literal Cache overrun!");
}

}  // namespace
}  // namespace data
}  // namespace rzfoundation
