/*
 * Checks a builder of UTF-16 text through its length, its capacity, the place of its buffer and
 * the exceptions it raises. Text starts in the inline buffer when the template argument gives one,
 * and moves to a heap block once it outgrows that. Heap blocks come in multiples of 256 units; the
 * string header and one more unit are taken off to get the capacity. TakeString hands the text
 * over as a string and leaves the builder empty with its starting capacity, ready for reuse.
 */
#include "foundation/data/utf16_builder.h"

#include <gtest/gtest.h>

#include "foundation/base/exception.h"
#include "foundation/base/ref.h"
#include "foundation/data/literal.h"
#include "foundation/data/utf8_encoding.h"
#include "string_test_util.h"

namespace rzfoundation {
namespace data {
namespace {

// The header of a heap block, counted in units.
constexpr std::int32_t kHeader = kUTF16StringHeaderUnits;

UString TextOf(const UTF16Builder& builder) {
  return UString(builder.GetBuffer(), builder.GetLength());
}

// The unit expected at index i after AppendUnits.
UniChar UnitFor(std::int32_t i) { return 'a' + i % 26; }

// Appends units one at a time, continuing the pattern of UnitFor.
void AppendUnits(UTF16Builder& builder, std::int32_t count) {
  for (std::int32_t i = 0; i < count; ++i) {
    // The index comes from the builder's length, not from i, so the pattern runs on across calls.
    const UniChar unit = UnitFor(builder.GetLength());
    builder.AppendChars(&unit, 1);
  }
}

using UTF16BuilderTest = PoolTest;

TEST_F(UTF16BuilderTest, InlineBufferHoldsItsCapacity) {
  UTF16BuilderT<255> builder;
  EXPECT_EQ(builder.GetCapacity(), 255);
  AppendUnits(builder, 255);
  EXPECT_TRUE(IsInline(builder));
  EXPECT_EQ(builder.GetCapacity(), 255);

  // One unit past 255 needs 256 + kHeader + 1 units, more than one step of 256, so the block has
  // 512.
  AppendUnits(builder, 1);
  EXPECT_FALSE(IsInline(builder));
  EXPECT_EQ(builder.GetCapacity(), 512 - kHeader - 1);
  EXPECT_EQ(builder.GetLength(), 256);

  RZRef<UTF16String> string(builder.TakeString(builder.GetLength()));
  EXPECT_EQ(string->GetLength(), 256);
  EXPECT_EQ(UnitsOf(string.Get()).substr(250), UString({UnitFor(250), UnitFor(251), UnitFor(252),
                                                        UnitFor(253), UnitFor(254), UnitFor(255)}));
  EXPECT_EQ(string->GetUTF16()[256], 0);
  EXPECT_TRUE(IsInline(builder));
  EXPECT_EQ(builder.GetCapacity(), 255);
  EXPECT_EQ(builder.GetLength(), 0);
}

TEST_F(UTF16BuilderTest, HeapBlocksGrowInWholeSteps) {
  UTF16Builder builder;
  EXPECT_EQ(builder.GetCapacity(), 0);
  AppendUnits(builder, 1);
  EXPECT_EQ(builder.GetCapacity(), 256 - kHeader - 1);
  // With the unit already there this makes 256 - kHeader - 1, exactly the capacity; a full block
  // must not grow early.
  AppendUnits(builder, 256 - kHeader - 2);
  EXPECT_EQ(builder.GetLength(), builder.GetCapacity());
  EXPECT_EQ(builder.GetCapacity(), 256 - kHeader - 1);
  AppendUnits(builder, 1);
  EXPECT_EQ(builder.GetCapacity(), 512 - kHeader - 1);
  EXPECT_EQ(builder.GetLength(), 256 - kHeader);
  for (std::int32_t i = 0; i < builder.GetLength(); ++i) {
    ASSERT_EQ(builder.GetBuffer()[i], UnitFor(i)) << i;
  }
}

TEST_F(UTF16BuilderTest, ReserveAllocatesAtOnce) {
  UTF16Builder reserved(300);
  EXPECT_EQ(reserved.GetCapacity(), 512 - kHeader - 1);
  EXPECT_EQ(reserved.GetLength(), 0);

  UTF16BuilderT<255> builder;
  builder.Reserve(100);
  EXPECT_TRUE(IsInline(builder));
  builder.Reserve(1000);
  EXPECT_EQ(builder.GetCapacity(), 1024 - kHeader - 1);
}

TEST_F(UTF16BuilderTest, TakeStringFromInlineStorageCopies) {
  UTF16BuilderT<16> builder;
  builder.AppendASCII("hello", 5);
  RZRef<UTF16String> string(builder.TakeString(builder.GetLength()));
  EXPECT_EQ(UnitsOf(string.Get()), Units("hello"));
  EXPECT_EQ(builder.GetLength(), 0);
  // Writes over the inline buffer again; the string taken before would change if it shared that
  // storage.
  builder.AppendASCII("x", 1);
  EXPECT_EQ(UnitsOf(string.Get()), Units("hello"));
}

TEST_F(UTF16BuilderTest, TakeAutoreleasedString) {
  UTF16BuilderT<255> builder;
  AppendUnits(builder, 300);
  UTF16String* string = builder.TakeAutoreleasedString(300);
  EXPECT_EQ(string->GetLength(), 300);
  // The one reference belongs to the pool, so the test must not release the string.
  EXPECT_EQ(string->RetainCount(), 1);
  EXPECT_TRUE(IsInline(builder));
}

TEST_F(UTF16BuilderTest, TakeStringTakesUnitsWrittenIntoTheBuffer) {
  UTF16Builder builder(10);
  UniChar* buffer = builder.GetBuffer();
  // Writing through the pointer leaves the length at 0, so TakeString has to be told the count.
  for (int i = 0; i < 10; ++i) buffer[i] = '0' + i;
  RZRef<UTF16String> string(builder.TakeString(10));
  EXPECT_EQ(UnitsOf(string.Get()), Units("0123456789"));
  EXPECT_EQ(builder.GetCapacity(), 0);
}

TEST_F(UTF16BuilderTest, TakeStringBeyondTheCapacityThrows) {
  UTF16BuilderT<4> builder;
  // The upper bound in the message is exclusive: capacity 4 allows counts 0 to 4, shown as [0:5].
  EXPECT_EQ(MessageOf<base::RZOutOfRange>([&] { builder.TakeString(5); }),
            "Index out of bounds 5  [0:5]");
}

TEST_F(UTF16BuilderTest, AppendBytesKeepsTheDecodedPrefix) {
  UTF16Builder builder;
  // 0xC3 opens a two-byte sequence that lacks its second byte, so decoding fails after the 'a',
  // which stays.
  const unsigned char bytes[] = {0x61, 0xC3};
  EXPECT_EQ(MessageOf<base::RZIllegalArgument>(
                [&] { builder.AppendBytes(bytes, sizeof bytes, UTF8::Instance()); }),
            "decode failed");
  EXPECT_EQ(TextOf(builder), Units("a"));
}

TEST_F(UTF16BuilderTest, AppendASCIIWidensBytes) {
  UTF16BuilderT<8> builder;
  // 0xE9 must be zero-extended; through a signed char it would become 0xFFE9.
  builder.AppendASCII("A\xE9", 2);
  EXPECT_EQ(TextOf(builder), (UString{0x0041, 0x00E9}));
}

TEST_F(UTF16BuilderTest, AppendStringTakesARange) {
  UTF16BuilderT<8> builder;
  builder.AppendString(RZ_LITERAL("abcdef"), RZRange{1, 3});
  builder.AppendString(RZ_LITERAL("!"));
  EXPECT_EQ(TextOf(builder), Units("bcd!"));
  // The range ends at 2 + 2 = 4, past the length 3; here the message shows the length itself as
  // the bound.
  EXPECT_EQ(MessageOf<base::RZOutOfRange>([&] {
              builder.AppendString(RZ_LITERAL("abc"), RZRange{2, 2});
            }),
            "Index out of bounds 4  [0:3]");
  EXPECT_EQ(TextOf(builder), Units("bcd!"));
  MessageOf<base::RZNullPtr>([&] { builder.AppendString(nullptr, RZRange{0, 0}); });
}

TEST_F(UTF16BuilderTest, CountChecks) {
  UTF16BuilderT<8> builder;
  // The negative count is reported although the pointer is null too, so the count is checked
  // first.
  EXPECT_EQ(MessageOf<base::RZIllegalArgument>([&] { builder.AppendChars(nullptr, -1); }),
            "length < 0");
  MessageOf<base::RZNullPtr>([&] { builder.AppendASCII(nullptr, 2); });
  MessageOf<base::RZNullPtr>([&] { builder.AppendBytes("a", 1, nullptr); });
  builder.AppendChars(nullptr, 0);
  builder.AppendASCII(nullptr, 0);
  EXPECT_EQ(builder.GetLength(), 0);
}

TEST_F(UTF16BuilderTest, EditsMoveTheTail) {
  UTF16BuilderT<8> builder;
  builder.AppendASCII("adef", 4);
  builder.InsertString(1, RZ_LITERAL("bc"), RZRange{0, 2});
  EXPECT_EQ(TextOf(builder), Units("abcdef"));
  builder.Delete(RZRange{1, 2});
  EXPECT_EQ(TextOf(builder), Units("adef"));
  // Opens two units at index 0 and moves the tail up; the caller has to fill the gap through the
  // returned pointer.
  UniChar* gap = builder.MakeRoom(2, 0);
  gap[0] = '<';
  gap[1] = '>';
  EXPECT_EQ(TextOf(builder), Units("<>adef"));
  EXPECT_EQ(MessageOf<base::RZOutOfRange>([&] { builder.MakeRoom(1, 7); }),
            "Index out of bounds 7  [0:7]");
}

TEST_F(UTF16BuilderTest, GetTerminatedWritesTheNul) {
  UTF16BuilderT<3> builder;
  builder.AppendASCII("abc", 3);
  // The text fills the capacity, and this constructor reads up to the first zero unit, so the NUL
  // must directly follow the 'c'.
  EXPECT_EQ(UString(builder.GetTerminated()), Units("abc"));
}

}  // namespace
}  // namespace data
}  // namespace rzfoundation
