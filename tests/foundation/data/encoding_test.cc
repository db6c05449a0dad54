#include <gtest/gtest.h>

#include <ostream>

#include <cstdint>
#include <vector>

#include "foundation/data/ascii_encoding.h"
#include "foundation/data/literal.h"
#include "foundation/data/utf16_builder.h"
#include "foundation/data/utf8_encoding.h"
#include "string_test_util.h"

namespace rzfoundation {
namespace data {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Consumed counts input bytes and units holds the expected output. The two differ in length for
// non-ASCII text: the three bytes of the euro sign become one unit, and four bytes become a
// surrogate pair.
struct DecodeCase {
  const char* name;
  Bytes bytes;
  std::int64_t destinationSize;  // -1: no destination
  std::int64_t consumed;
  UString units;
};

// Cases print by name; printing their bytes would read the padding.
void PrintTo(const DecodeCase& c, std::ostream* out) { *out << c.name; }

class UTF8DecodeTest : public ::testing::TestWithParam<DecodeCase> {};

constexpr std::int64_t kRoom = 8;

TEST_P(UTF8DecodeTest, DecodesAsSpecified) {
  const DecodeCase& c = GetParam();
  UniChar out[kRoom] = {};
  std::int64_t written = -1;
  const bool counting = c.destinationSize < 0;
  const std::int64_t consumed =
      UTF8::Instance()->Decode(c.bytes.data(), c.bytes.size(), counting ? nullptr : out,
                               counting ? 0 : c.destinationSize, &written);
  EXPECT_EQ(consumed, c.consumed);
  ASSERT_EQ(written, static_cast<std::int64_t>(c.units.size()));
  if (counting) return;
  EXPECT_EQ(UString(out, written), c.units);
  // With room to spare (more than a pair), counting stops where converting
  // stops.
  if (c.destinationSize == kRoom && written < kRoom - 1) {
    std::int64_t counted = -1;
    EXPECT_EQ(UTF8::Instance()->Decode(c.bytes.data(), c.bytes.size(), nullptr, 0, &counted),
              c.consumed);
    EXPECT_EQ(counted, written);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UTF8DecodeTest,
    ::testing::Values(
        DecodeCase{"Ascii", {0x61, 0x62}, 8, 2, Units("ab")},
        DecodeCase{"Euro", {0xE2, 0x82, 0xAC}, 8, 3, {0x20AC}},
        DecodeCase{"Pair", {0xF0, 0x9F, 0x98, 0x80}, 8, 4, {0xD83D, 0xDE00}},
        DecodeCase{"TruncatedLead", {0xC3}, 8, 0, {}},
        DecodeCase{"TruncatedAfterText", {0x61, 0xE2, 0x82}, 8, 1, {0x61}},
        DecodeCase{"EncodedSurrogate", {0xED, 0xA0, 0x80}, 8, 3, {0xD800}},
        DecodeCase{"Overlong", {0xC0, 0x80}, 8, 2, {0x0000}},
        DecodeCase{"FiveBytes", {0xF8, 0x88, 0x80, 0x80, 0x80}, 8, 5, {0xFFFD}},
        DecodeCase{"SixBytes", {0xFC, 0x84, 0x80, 0x80, 0x80, 0x80}, 8, 6, {0xFFFD}},
        DecodeCase{"BeyondUnicode", {0xF4, 0x90, 0x80, 0x80}, 8, 4, {0xFFFD}},
        DecodeCase{"LoneContinuation", {0x80, 0xBF}, 8, 2, {0x0080, 0x00BF}},
        DecodeCase{"FiveByteSlash", {0xF8, 0x80, 0x80, 0x80, 0xAF}, 8, 5, {0xFFFD}},
        DecodeCase{"SixByteSlash", {0xFC, 0x80, 0x80, 0x80, 0x80, 0xAF}, 8, 6, {0xFFFD}},
        // Refused: decoding stops before the lead byte, as before a cut sequence.
        DecodeCase{"LeadBeforeAscii", {0x61, 0xC3, 0x28, 0x62}, 8, 1, {0x61}},
        DecodeCase{"ThreeByteBrokenThird", {0xE2, 0x82, 0x28}, 8, 0, {}},
        DecodeCase{"FiveByteBrokenLast", {0xF8, 0x80, 0x80, 0x80, 0x41}, 8, 0, {}},
        DecodeCase{"SixByteBrokenSecond", {0xFC, 0x41, 0x80, 0x80, 0x80, 0x80}, 8, 0, {}},
        DecodeCase{"OverlongSlash", {0x61, 0xC0, 0xAF}, 8, 1, {0x61}},
        DecodeCase{"OverlongThreeByteSlash", {0xE0, 0x80, 0xAF}, 8, 0, {}},
        DecodeCase{"OverlongFourByteSlash", {0xF0, 0x80, 0x80, 0xAF}, 8, 0, {}},
        DecodeCase{"ShortestForms",
                   {0xC2, 0x80, 0xE0, 0xA0, 0x80, 0xF0, 0x90, 0x80, 0x80},
                   8,
                   9,
                   {0x0080, 0x0800, 0xD800, 0xDC00}},
        DecodeCase{"RefusedAfterAsciiRun",
                   {0x61, 0x62, 0x63, 0x64, 0x65, 0x66, 0x67, 0xC1, 0xBF},
                   8,
                   7,
                   Units("abcdefg")},
        DecodeCase{"DestinationFull", {0x61, 0x62, 0x63}, 2, 2, Units("ab")},
        DecodeCase{"PairDoesNotFit", {0x61, 0xF0, 0x9F, 0x98, 0x80}, 2, 1, {0x61}},
        DecodeCase{
            "CountingIgnoresSize", {0x61, 0xF0, 0x9F, 0x98, 0x80}, -1, 5, {0x61, 0xD83D, 0xDE00}},
        // Runs of ASCII long enough to be taken several bytes at a time.
        DecodeCase{"EuroInsideAsciiWord",
                   {0x61, 0x62, 0x63, 0x64, 0x65, 0x66, 0x67, 0xE2, 0x82, 0xAC},
                   8,
                   10,
                   {0x61, 0x62, 0x63, 0x64, 0x65, 0x66, 0x67, 0x20AC}},
        DecodeCase{"AsciiRunFillsDestination",
                   {0x61, 0x62, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6A},
                   8,
                   8,
                   Units("abcdefgh")},
        DecodeCase{"CountingAsciiRun",
                   {0x61, 0x62, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6A, 0xC3, 0xA9},
                   -1,
                   12,
                   {0x61, 0x62, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6A, 0x00E9}}),
    [](const auto& info) { return std::string(info.param.name); });

// Here consumed counts UTF-16 units and bytes is the expected output, the reverse of the decoding
// table.
struct EncodeCase {
  const char* name;
  UString units;
  std::int64_t destinationSize;  // -1: no destination
  std::int64_t consumed;
  Bytes bytes;
};

void PrintTo(const EncodeCase& c, std::ostream* out) { *out << c.name; }

class UTF8EncodeTest : public ::testing::TestWithParam<EncodeCase> {};

TEST_P(UTF8EncodeTest, EncodesAsSpecified) {
  const EncodeCase& c = GetParam();
  // Sixteen bytes match the largest destination size in the table, so a case with a larger one
  // needs a bigger array.
  std::uint8_t out[16] = {};
  std::int64_t written = -1;
  const bool counting = c.destinationSize < 0;
  const std::int64_t consumed =
      UTF8::Instance()->Encode(c.units.data(), c.units.size(), '?', counting ? nullptr : out,
                               counting ? 0 : c.destinationSize, &written);
  EXPECT_EQ(consumed, c.consumed);
  // Ends the test on a mismatch, since the byte range built below relies on written being within
  // the array.
  ASSERT_EQ(written, static_cast<std::int64_t>(c.bytes.size()));
  if (!counting) {
    EXPECT_EQ(Bytes(out, out + written), c.bytes);
  }
}

// A lone DC00 is written like any three-byte value: ED, B0, 80. A character is written whole or
// not at all, so a pair with 3 bytes of room consumes nothing, and 00E9 with one byte left stops
// the run after the letter before it. The longer cases place a non-ASCII unit at different
// positions within an ASCII run, so that leaving the fast path and returning to it are both
// covered.
INSTANTIATE_TEST_SUITE_P(
    Cases, UTF8EncodeTest,
    ::testing::Values(
        EncodeCase{"Ascii", Units("ab"), 16, 2, {0x61, 0x62}},
        EncodeCase{"TwoBytes", {0x00E9}, 16, 1, {0xC3, 0xA9}},
        EncodeCase{"ThreeBytes", {0x20AC}, 16, 1, {0xE2, 0x82, 0xAC}},
        EncodeCase{"Pair", {0xD83D, 0xDE00}, 16, 2, {0xF0, 0x9F, 0x98, 0x80}},
        EncodeCase{"LoneLow", {0xDC00}, 16, 1, {0xED, 0xB0, 0x80}},
        EncodeCase{"HighAtEnd", {0xD83D}, 16, 1, {0xED, 0xA0, 0xBD}},
        EncodeCase{"PairDoesNotFit", {0xD83D, 0xDE00}, 3, 0, {}},
        EncodeCase{"StopsBeforeWhatDoesNotFit", {0x61, 0x00E9}, 2, 1, {0x61}},
        EncodeCase{
            "CountingIgnoresSize", {0x61, 0xD83D, 0xDE00}, -1, 3, {0x61, 0xF0, 0x9F, 0x98, 0x80}},
        // Runs of ASCII long enough to be taken several units at a time.
        EncodeCase{"TwoBytesInsideAsciiWord",
                   {0x61, 0x62, 0x00E9, 0x63, 0x64, 0x65, 0x66, 0x67},
                   16,
                   8,
                   {0x61, 0x62, 0xC3, 0xA9, 0x63, 0x64, 0x65, 0x66, 0x67}},
        EncodeCase{"AsciiRunEndsInsideAWord",
                   Units("abcdefghijk"),
                   16,
                   11,
                   {0x61, 0x62, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6A, 0x6B}},
        EncodeCase{"TwoBytesInsideTheLastWord",
                   {0x61, 0x62, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x00E9, 0x7A},
                   16,
                   11,
                   {0x61, 0x62, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0xC3, 0xA9, 0x7A}},
        EncodeCase{"AsciiRunFillsDestination",
                   Units("abcdefghij"),
                   6,
                   6,
                   {0x61, 0x62, 0x63, 0x64, 0x65, 0x66}},
        EncodeCase{"CountingAsciiRun",
                   {0x61, 0x62, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x00E9},
                   -1,
                   10,
                   {0x61, 0x62, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0xC3, 0xA9}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ASCIITest, EncodeSubstitutesOrStops) {
  const UString hello = {'h', 0x00E9, 'l', 'l', 'o'};
  std::uint8_t out[8] = {};
  std::int64_t written;
  EXPECT_EQ(ASCII::Instance()->Encode(hello.data(), 5, '?', out, sizeof out, &written), 5);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out), written), "h?llo");
  // A substitute of 0 means stop instead of replace. The second unit has no ASCII form, so one
  // unit is consumed and one byte written.
  EXPECT_EQ(ASCII::Instance()->Encode(hello.data(), 5, 0, out, sizeof out, &written), 1);
  EXPECT_EQ(written, 1);
  // With room for 3 bytes the conversion ends after three units, the replaced one included.
  EXPECT_EQ(ASCII::Instance()->Encode(hello.data(), 5, '?', out, 3, &written), 3);
  EXPECT_EQ(written, 3);
  // The length follows the same rules as Encode without a destination: 5 with a substitute, 1 when
  // it stops at the second unit.
  EXPECT_EQ(ASCII::Instance()->EncodedLength(hello.data(), 5, '?'), 5);
  EXPECT_EQ(ASCII::Instance()->EncodedLength(hello.data(), 5, 0), 1);
}

// Bytes above 127 are neither refused nor replaced: E9 becomes 00E9. Decoding therefore accepts
// more than GetMaxChar suggests for this encoding.
TEST(ASCIITest, DecodeWidensEveryByte) {
  const std::uint8_t bytes[] = {'a', 0xE9, 0xFF};
  UniChar out[3] = {};
  std::int64_t written;
  EXPECT_EQ(ASCII::Instance()->Decode(bytes, 3, out, 3, &written), 3);
  EXPECT_EQ(UString(out, written), (UString{'a', 0x00E9, 0x00FF}));
  // A destination smaller than the input stops the decoding, and the return value tells the caller
  // where to go on.
  EXPECT_EQ(ASCII::Instance()->Decode(bytes, 3, out, 2, &written), 2);
  EXPECT_EQ(written, 2);
  EXPECT_EQ(ASCII::Instance()->DecodedLength(bytes, 3), 3);
}

TEST(EncodingTest, DescribeThemselves) {
  ASCII* ascii = ASCII::Instance();
  UTF8* utf8 = UTF8::Instance();
  EXPECT_EQ(ascii->MaxBytes(10), 10);
  // Three bytes for each UTF-16 unit is enough as a bound, since a surrogate pair takes four bytes
  // for two units, less than the six allowed.
  EXPECT_EQ(utf8->MaxBytes(10), 30);
  EXPECT_TRUE(ascii->IsASCIICompatible());
  EXPECT_TRUE(utf8->IsASCIICompatible());
  EXPECT_FALSE(ascii->IsUnicode());
  EXPECT_TRUE(utf8->IsUnicode());
  EXPECT_EQ(ascii->GetMaxChar(), 127u);
  EXPECT_EQ(utf8->GetMaxChar(), 0x10FFFFu);
  // These compare pointers, not text, so the name must be the very literal that MakeLiteral
  // returns for the same characters.
  EXPECT_EQ(ascii->GetName(), MakeLiteral("US-ASCII", 8));
  EXPECT_EQ(utf8->GetName(), MakeLiteral("UTF-8", 5));

  UTF16Builder builder;
  // Describe appends to what the builder already holds, which lets both names and the space
  // between them build up in one buffer.
  ascii->Describe(builder);
  builder.AppendASCII(" ", 1);
  utf8->Describe(builder);
  EXPECT_EQ(UString(builder.GetBuffer(), builder.GetLength()), Units("US-ASCII UTF-8"));
}

TEST(EncodingTest, InstancesAreImmortalSingletons) {
  EXPECT_EQ(ASCII::Instance(), ASCII::Instance());
  EXPECT_EQ(UTF8::Instance(), UTF8::Instance());
  // Being immortal, the instances can be used by these tests without a pool and without releasing
  // them.
  EXPECT_TRUE(ASCII::Instance()->IsImmortal());
  EXPECT_TRUE(UTF8::Instance()->IsImmortal());
  // Equality separates the two encodings and holds for the one shared instance of each.
  EXPECT_FALSE(ASCII::Instance()->Equals(UTF8::Instance()));
  EXPECT_TRUE(UTF8::Instance()->Equals(UTF8::Instance()));
}

}  // namespace
}  // namespace data
}  // namespace rzfoundation
