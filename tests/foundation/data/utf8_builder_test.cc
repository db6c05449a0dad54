/*
 * Checks a builder that keeps its text as UTF-8 bytes. UTF-16 units are encoded on the way in,
 * bytes in ASCII or UTF-8 are copied as they are, and bytes in another encoding are decoded to
 * units first. Heap capacities are multiples of 512 less one byte.
 */
#include "foundation/data/utf8_builder.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/base/exception.h"
#include "foundation/base/ref.h"
#include "foundation/data/ascii_encoding.h"
#include "foundation/data/literal.h"
#include "foundation/data/string_factory.h"
#include "foundation/data/utf8_encoding.h"
#include "string_test_util.h"

namespace rzfoundation {
namespace data {
namespace {

std::string TextOf(const UTF8Builder& builder) {
  return std::string(builder.GetBuffer(), builder.GetLength());
}

using UTF8BuilderTest = PoolTest;

TEST_F(UTF8BuilderTest, InlineBufferThenBlocksOf512) {
  UTF8BuilderT<1023> builder;
  const std::string line(1023, 'x');
  builder.AppendASCII(line.data(), line.size());
  EXPECT_EQ(builder.GetCapacity(), 1023);
  const char* inlineBuffer = builder.GetBuffer();

  // 1024 bytes plus the one kept back make 1025, which takes three steps of 512: 1536 - 1 = 1535.
  builder.AppendASCII("y", 1);
  EXPECT_NE(builder.GetBuffer(), inlineBuffer);
  EXPECT_EQ(builder.GetCapacity(), 1535);
  EXPECT_EQ(TextOf(builder), line + "y");

  UTF8Builder plain;
  EXPECT_EQ(plain.GetCapacity(), 0);
  plain.AppendASCII("z", 1);
  EXPECT_EQ(plain.GetCapacity(), 511);
}

TEST_F(UTF8BuilderTest, AppendCharsEncodes) {
  UTF8BuilderT<16> builder;
  // 0xD83D and 0xDE00 are the surrogate pair of U+1F600 and must become one four-byte sequence,
  // not two of three bytes.
  const UniChar units[] = {'h', 0x00E9, 0xD83D, 0xDE00};
  builder.AppendChars(units, 4);
  EXPECT_EQ(TextOf(builder), "h\xC3\xA9\xF0\x9F\x98\x80");
}

TEST_F(UTF8BuilderTest, AppendStringEncodesTheRange) {
  UTF8BuilderT<16> builder;
  const UniChar units[] = {'x', 0x20AC, 'y'};
  builder.AppendString(StringWithChars(units, 3));
  builder.AppendString(RZ_LITERAL("abcdef"), RZRange{2, 2});
  EXPECT_EQ(TextOf(builder),
            "x\xE2\x82\xACy"
            "cd");
  // The count is 0, yet the start 3 lies past the length 2, so the range is refused.
  EXPECT_EQ(MessageOf<base::RZOutOfRange>([&] {
              builder.AppendString(RZ_LITERAL("ab"), RZRange{3, 0});
            }),
            "Index out of bounds 3  [0:2]");
}

TEST_F(UTF8BuilderTest, ASCIIAndUTF8BytesAreCopiedUnchecked) {
  UTF8BuilderT<16> builder;
  // A lone lead byte and a byte above 0x7F both pass, so the builder can end up holding malformed
  // UTF-8.
  builder.AppendBytes("a\xC3", 2, UTF8::Instance());
  builder.AppendBytes("\xE9", 1, ASCII::Instance());
  EXPECT_EQ(TextOf(builder), "a\xC3\xE9");
}

TEST_F(UTF8BuilderTest, OtherEncodingsAreDecodedThenEncoded) {
  UTF8BuilderT<16> builder;
  // 0xE9 decodes to U+00E9, which takes two bytes in UTF-8.
  builder.AppendBytes("\xE9", 1, Latin1TestEncoding::Instance());
  EXPECT_EQ(TextOf(builder), "\xC3\xA9");
}

TEST_F(UTF8BuilderTest, CountChecks) {
  UTF8BuilderT<16> builder;
  EXPECT_EQ(MessageOf<base::RZIllegalArgument>([&] { builder.AppendASCII("a", -1); }),
            "length < 0");
  MessageOf<base::RZNullPtr>([&] { builder.AppendChars(nullptr, 1); });
  MessageOf<base::RZNullPtr>([&] { builder.AppendBytes("a", 1, nullptr); });
  MessageOf<base::RZNullPtr>([&] { builder.AppendCString(nullptr); });
  EXPECT_EQ(builder.GetLength(), 0);
}

}  // namespace
}  // namespace data
}  // namespace rzfoundation
