// The operations every string kind shares: hash, equality, the range and
// index checks, search and encoding.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <tuple>

#include "foundation/base/exception.h"
#include "foundation/base/ref.h"
#include "foundation/data/ascii_encoding.h"
#include "foundation/data/literal.h"
#include "foundation/data/string_factory.h"
#include "foundation/data/utf16_builder.h"
#include "foundation/data/utf8_encoding.h"
#include "string_test_util.h"

namespace rzfoundation {
namespace data {
namespace {

enum class Kind { kLiteral, kUTF16String, kMutableString };

// Serves both as the list of test parameters and, inside some tests, as the list of kinds for the
// other operand, so a kind added here is crossed with the existing ones.
const Kind kAllKinds[] = {Kind::kLiteral, Kind::kUTF16String, Kind::kMutableString};

// The result becomes part of test names, so it must be unique for each kind and consist of
// letters, digits or underscores.
std::string KindName(Kind kind) {
  switch (kind) {
    case Kind::kLiteral:
      return "Literal";
    case Kind::kUTF16String:
      return "UTF16String";
    case Kind::kMutableString:
      return "MutableString";
  }
  // Reached by values outside the enum alone; it gives the function a return on every path.
  return "";
}

// text must outlive the process when it becomes a literal.
IRZString* Make(Kind kind, const char* text) {
  // The literal takes its length explicitly, in bytes of text, so the tests give this function
  // plain ASCII. The mutable kind is made by way of a UTF16String.
  switch (kind) {
    case Kind::kLiteral:
      return MakeLiteral(text, static_cast<std::int32_t>(std::strlen(text)));
    case Kind::kUTF16String:
      return StringWithUTF8(text);
    case Kind::kMutableString:
      return MutableCopy(StringWithUTF8(text));
  }
  return nullptr;
}

// Longer than a 64-unit window, for the windowed paths of literals.
const char* LongText() {
  // Static, so that the pointer stays valid for literals made from it. The text has 150 + 4 = 154
  // units, which takes it past two full windows.
  static const std::string text = std::string(150, 'w') + "tail";
  return text.c_str();
}

const char* LongTextWithOtherTail() {
  // Has the same length as LongText and first differs at index 152, "i" against "l", so a
  // comparison that stops early would take the two for equal.
  static const std::string text = std::string(150, 'w') + "tale";
  return text.c_str();
}

class StringKindTest : public PoolTest, public ::testing::WithParamInterface<Kind> {};

TEST_P(StringKindTest, HashExamples) {
  struct {
    const char* text;
    std::uint32_t hash;
  } const cases[] = {{"", 0},
                     {"a", 1062},
                     {"abc", 516202353},
                     {"abcd", 2627015790u},
                     {"abcdefg", 3685166403u},
                     {"abcdefghij12345", 3318329861u},
                     {"abcdefghijklmnopq", 3136215713u}};
  for (const auto& c : cases) {
    IRZString* string = Make(GetParam(), c.text);
    EXPECT_EQ(string->Hash(), c.hash) << c.text;
    EXPECT_EQ(string->Hash(), c.hash) << c.text;
  }
  // Units up to the largest, where literals hold bytes of ASCII only.
  if (GetParam() != Kind::kLiteral) {
    EXPECT_EQ(Make(GetParam(), "\xC3\xA9t\xC3\xA9\xEF\xBF\xBF")->Hash(), 3239477977u);
  }
}

// The texts differ at indexes 8 to 11 of 20 and still hash alike, so units in the middle can be
// left out of the hash. Equal hashes therefore do not prove equality, and Equals has to compare
// the whole text.
TEST_P(StringKindTest, HashSamplesOnlyBothEnds) {
  IRZString* one = Make(GetParam(), "abcdefgh1234ijklmnop");
  IRZString* other = Make(GetParam(), "abcdefgh5678ijklmnop");
  EXPECT_EQ(one->GetLength(), 20);
  EXPECT_EQ(one->Hash(), other->Hash());
  EXPECT_FALSE(one->Equals(other));
}

TEST_P(StringKindTest, CharAtChecksTheIndex) {
  IRZString* string = Make(GetParam(), "abc");
  EXPECT_EQ(string->CharAt(0), 'a');
  EXPECT_EQ(string->CharAt(2), 'c');
  // For reading, the bound is the length itself, so index 3 of "abc" is already outside.
  EXPECT_EQ(MessageOf<base::RZOutOfRange>([&] { string->CharAt(-1); }),
            "Index out of bounds -1  [0:3]");
  EXPECT_EQ(MessageOf<base::RZOutOfRange>([&] { string->CharAt(3); }),
            "Index out of bounds 3  [0:3]");
}

TEST_P(StringKindTest, GetCharsChecksTheRange) {
  IRZString* string = Make(GetParam(), "abc");
  // The message names the end of the range, not its start. For {-1, 1} and {1, -1} that end is 0,
  // which looks valid beside [0:3] although the location or the length is negative.
  struct {
    RZRange range;
    const char* message;
  } const cases[] = {
      {{2, 2}, "Index out of bounds 4  [0:3]"},
      {{4, 0}, "Index out of bounds 4  [0:3]"},
      {{-1, 1}, "Index out of bounds 0  [0:3]"},
      {{1, -1}, "Index out of bounds 0  [0:3]"},
  };
  UniChar units[4];
  for (const auto& c : cases) {
    EXPECT_EQ(MessageOf<base::RZOutOfRange>([&] { string->GetChars(units, c.range); }), c.message);
  }
  MessageOf<base::RZNullPtr>([&] { string->GetChars(nullptr, RZRange{0, 1}); });
  // Null is fine for an empty range, as nothing is copied, and a location equal to the length is
  // valid.
  string->GetChars(nullptr, RZRange{3, 0});
  string->GetChars(units, RZRange{1, 2});
  // GetChars is checked with an explicit length of 2, so the test does not depend on a terminator.
  EXPECT_EQ(UString(units, 2), Units("bc"));
}

TEST_P(StringKindTest, GetUTF16IsTerminated) {
  IRZString* string = Make(GetParam(), "abc");
  EXPECT_EQ(UString(string->GetUTF16()), Units("abc"));
  // A literal has no UTF-16 buffer to show, so PeekUTF16 gives null and successive GetUTF16 calls
  // return different buffers. The other kinds hand out the buffer they already have.
  if (GetParam() == Kind::kLiteral) {
    EXPECT_EQ(string->PeekUTF16(), nullptr);
    EXPECT_NE(string->GetUTF16(), string->GetUTF16());
  } else {
    EXPECT_EQ(string->PeekUTF16(), string->GetUTF16());
  }
}

TEST_P(StringKindTest, IndexOf) {
  IRZString* abc = Make(GetParam(), "abc");
  // A location of -1 with length 0 means not found. A match must lie wholly inside the range: "bc"
  // is not found in {0, 2}, which ends after "b". An empty needle is found at the start of the
  // range, but not when the range itself is empty, as in {3, 0}.
  struct {
    const char* needle;
    RZRange range;
    RZRange found;
  } const cases[] = {
      {"b", {0, 3}, {1, 1}},  {"c", {0, 2}, {-1, 0}}, {"bc", {0, 2}, {-1, 0}},
      {"", {1, 2}, {1, 0}},   {"", {3, 0}, {-1, 0}},  {"abc", {0, 3}, {0, 3}},
      {"bc", {1, 2}, {1, 2}}, {"x", {0, 3}, {-1, 0}}, {"abcd", {0, 3}, {-1, 0}},
  };
  for (Kind needleKind : kAllKinds) {
    for (const auto& c : cases) {
      const RZRange found = abc->IndexOf(Make(needleKind, c.needle), c.range);
      EXPECT_EQ(found.location, c.found.location) << c.needle << " " << KindName(needleKind);
      EXPECT_EQ(found.length, c.found.length) << c.needle << " " << KindName(needleKind);
    }
  }
  // The range ends at 2 + 2 = 4, beyond the three units, and this is an error, not a failed
  // search.
  EXPECT_EQ(MessageOf<base::RZOutOfRange>([&] {
              abc->IndexOf(RZ_LITERAL("a"), RZRange{2, 2});
            }),
            "Index out of bounds 4  [0:3]");
  MessageOf<base::RZNullPtr>([&] { abc->IndexOf(nullptr, RZRange{0, 3}); });
}

TEST_P(StringKindTest, IndexOfAcrossWindows) {
  IRZString* haystack = Make(GetParam(), LongText());
  for (Kind needleKind : kAllKinds) {
    // The match starts at 154 - 7 = 147, with the last three "w" units. The search first has to
    // give up on many earlier positions where "www" fits but "t" does not follow.
    const RZRange found = haystack->IndexOf(Make(needleKind, "wwwtail"), RZRange{0, 154});
    EXPECT_EQ(found.location, 147) << KindName(needleKind);
    // Here the needle is as long as the haystack, so both sides are read beyond one window.
    EXPECT_EQ(haystack->IndexOf(Make(needleKind, LongText()), RZRange{0, 154}).location, 0);
    // "tale" shares "ta" with the end of the text and fails on the next unit.
    EXPECT_EQ(haystack->IndexOf(Make(needleKind, "tale"), RZRange{0, 154}).location, -1);
  }
}

TEST_P(StringKindTest, PrefixAndSuffix) {
  IRZString* abc = Make(GetParam(), "abc");
  // The empty string is both prefix and suffix. "abcd" is longer than the text and must be turned
  // down without reading past its end.
  struct {
    const char* other;
    bool prefix;
    bool suffix;
  } const cases[] = {
      {"", true, true},    {"a", true, false},     {"ab", true, false}, {"bc", false, true},
      {"abc", true, true}, {"abcd", false, false}, {"b", false, false},
  };
  for (Kind otherKind : kAllKinds) {
    for (const auto& c : cases) {
      EXPECT_EQ(abc->HasPrefix(Make(otherKind, c.other)), c.prefix) << c.other;
      EXPECT_EQ(abc->HasSuffix(Make(otherKind, c.other)), c.suffix) << c.other;
    }
  }
  MessageOf<base::RZNullPtr>([&] { abc->HasPrefix(nullptr); });
  MessageOf<base::RZNullPtr>([&] { abc->HasSuffix(nullptr); });
}

TEST_P(StringKindTest, DescribeAppendsTheText) {
  UTF16Builder builder;
  // The quotes in the text show that Describe appends it as it is, without quoting or escaping.
  Make(GetParam(), "a \"b\"")->Describe(builder);
  EXPECT_EQ(UString(builder.GetBuffer(), builder.GetLength()), Units("a \"b\""));
}

TEST_P(StringKindTest, CStringOfASCIIText) {
  IRZString* string = Make(GetParam(), "plain");
  EXPECT_STREQ(string->CString(ASCII::Instance()), "plain");
  EXPECT_STREQ(string->GetUTF8(), "plain");
  MessageOf<base::RZNullPtr>([&] { string->CString(nullptr); });
}

TEST_P(StringKindTest, GetBytesChecksItsArguments) {
  IRZString* string = Make(GetParam(), "abc");
  std::uint8_t bytes[4];
  std::int64_t written;
  // The range ends at 1 + 3 = 4, one past the text.
  EXPECT_EQ(MessageOf<base::RZOutOfRange>([&] {
              string->GetBytes(RZRange{1, 3}, UTF8::Instance(), 0, bytes, 4, &written);
            }),
            "Index out of bounds 4  [0:3]");
  EXPECT_EQ(MessageOf<base::RZIllegalArgument>([&] {
              string->GetBytes(RZRange{0, 3}, UTF8::Instance(), 0, bytes, -1, &written);
            }),
            "length < 0");
  // A null destination with a size of 4 is an error; with a size of 0 it is a request to measure,
  // as the next test shows.
  MessageOf<base::RZNullPtr>([&] {
    string->GetBytes(RZRange{0, 3}, UTF8::Instance(), 0, nullptr, 4, &written);
  });
  MessageOf<base::RZNullPtr>([&] {
    string->GetBytes(RZRange{0, 3}, nullptr, 0, bytes, 4, &written);
  });
}

TEST_P(StringKindTest, GetBytesStopsAtTheDestinationSize) {
  IRZString* string = Make(GetParam(), "hello");
  // The casts give both encodings the common pointer type that the initializer list needs.
  for (IRZEncoding* encoding : {static_cast<IRZEncoding*>(UTF8::Instance()),
                                static_cast<IRZEncoding*>(Latin1TestEncoding::Instance())}) {
    std::uint8_t bytes[8] = {};
    std::int64_t written;
    // The range covers "ell" but there is room for two bytes, so conversion stops after "el".
    // Being cut short is reported through the result, not by an exception.
    EXPECT_EQ(string->GetBytes(RZRange{1, 3}, encoding, 0, bytes, 2, &written), 2);
    EXPECT_EQ(written, 2);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), 2), "el");
    // With no destination the call measures, reporting what the whole range would need: 3.
    EXPECT_EQ(string->GetBytes(RZRange{1, 3}, encoding, 0, nullptr, 0, &written), 3);
    EXPECT_EQ(written, 3);
  }
}

TEST_P(StringKindTest, GetBytesAcrossWindows) {
  IRZString* string = Make(GetParam(), LongText());
  IRZEncoding* encoding = Latin1TestEncoding::Instance();
  std::uint8_t bytes[200] = {};
  std::int64_t written;
  EXPECT_EQ(string->GetBytes(RZRange{0, 154}, encoding, 0, bytes, sizeof bytes, &written), 154);
  EXPECT_EQ(written, 154);
  // The bytes are read with the written length, since GetBytes is not relied on for a terminator.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), written), LongText());
  // A limit of 100 falls inside the second window of 64, so the remaining room has to carry over
  // from one window to the next.
  EXPECT_EQ(string->GetBytes(RZRange{0, 154}, encoding, 0, bytes, 100, &written), 100);
  EXPECT_EQ(written, 100);
  // The range starts at 10 and runs to the end, 10 + 144 = 154, and measuring has to add up the
  // windows as well.
  EXPECT_EQ(string->GetBytes(RZRange{10, 144}, encoding, 0, nullptr, 0, &written), 144);
  EXPECT_EQ(written, 144);
}

// Runs the whole suite once for each kind and names the runs after it, so a failure shows which
// kind broke.
INSTANTIATE_TEST_SUITE_P(Kinds, StringKindTest, ::testing::ValuesIn(kAllKinds),
                         [](const auto& info) { return KindName(info.param); });

// The parameter holds the kinds of the left and right operand. Both orders are needed, because
// Equals is called on the left one and could differ by direction.
class StringPairTest : public PoolTest,
                       public ::testing::WithParamInterface<std::tuple<Kind, Kind>> {};

TEST_P(StringPairTest, EqualityIsByCodeUnits) {
  const Kind left = std::get<0>(GetParam());
  const Kind right = std::get<1>(GetParam());
  // Length and letter case count. The long pairs make the comparison go beyond the first window,
  // and the unequal one differs just before its end.
  struct {
    const char* one;
    const char* other;
    bool equal;
  } const cases[] = {
      {"abc", "abc", true},
      {"", "", true},
      {"abc", "abd", false},
      {"abc", "ab", false},
      {"abc", "ABC", false},
      {LongText(), LongText(), true},
      {LongText(), LongTextWithOtherTail(), false},
  };
  for (const auto& c : cases) {
    IRZString* one = Make(left, c.one);
    IRZString* other = Make(right, c.other);
    EXPECT_EQ(one->Equals(other), c.equal) << c.one << " / " << c.other;
    // Equal strings must hash alike or a map could not find a key through another kind. Unequal
    // pairs are left out, as they may share a hash.
    if (c.equal) {
      EXPECT_EQ(one->Hash(), other->Hash()) << c.one;
    }
  }
}

// Combines three kinds with three, nine runs in all.
INSTANTIATE_TEST_SUITE_P(AllDirections, StringPairTest,
                         ::testing::Combine(::testing::ValuesIn(kAllKinds),
                                            ::testing::ValuesIn(kAllKinds)),
                         [](const auto& info) {
                           // Gives names such as Literal_UTF16String, with the left operand first.
                           return KindName(std::get<0>(info.param)) + "_" +
                                  KindName(std::get<1>(info.param));
                         });

using StringTest = PoolTest;

// A literal's byte is the unit of its value, never the low half of a
// larger unit (U+0161 ends in 0x61, 'a').
TEST_F(StringTest, LiteralsDifferFromUnitsThatShareTheirLowByte) {
  IRZString* literal = RZ_LITERAL("aa");
  for (Kind kind : {Kind::kUTF16String, Kind::kMutableString}) {
    IRZString* string = Make(kind, "a\xC5\xA1");
    EXPECT_FALSE(literal->Equals(string)) << KindName(kind);
    EXPECT_FALSE(string->Equals(literal)) << KindName(kind);
  }
}

TEST_F(StringTest, NothingElseEqualsAString) {
  for (Kind kind : kAllKinds) {
    IRZString* string = Make(kind, "abc");
    EXPECT_TRUE(string->Equals(string));
    // Null and objects that are not strings, such as an encoding, compare unequal without
    // throwing.
    EXPECT_FALSE(string->Equals(nullptr));
    EXPECT_FALSE(string->Equals(UTF8::Instance()));
  }
}

TEST_F(StringTest, EmptyUTF16StringHashesToZeroEveryTime) {
  RZRef<UTF16String> empty(CreateStringWithChars(nullptr, 0));
  EXPECT_EQ(empty->Hash(), 0u);
  // Zero is a real hash here. If a string kept zero as its mark for a hash not yet computed, the
  // second call would still have to come out as zero.
  EXPECT_EQ(empty->Hash(), 0u);
}

// The array has no terminator, so the tests pass its length of 5 along with it.
class NonASCIIStringTest : public PoolTest {
 protected:
  // héllo, é being U+00E9.
  const UniChar hello_[5] = {'h', 0x00E9, 'l', 'l', 'o'};
};

TEST_F(NonASCIIStringTest, GetCStringReportsWhetherAllWasEncoded) {
  IRZString* strings[] = {StringWithChars(hello_, 5), MutableCopy(StringWithChars(hello_, 5))};
  for (IRZString* string : strings) {
    char buffer[8];
    // ASCII cannot express U+00E9, so the output ends after "h", though the buffer has room left.
    // The result is still terminated.
    EXPECT_FALSE(string->GetCString(buffer, 4, ASCII::Instance()));
    EXPECT_STREQ(buffer, "h");
    // The size includes the terminator: 4 leaves three bytes, enough for "h" and the two bytes of
    // U+00E9.
    EXPECT_FALSE(string->GetCString(buffer, 4, UTF8::Instance()));
    EXPECT_STREQ(buffer, "h\xC3\xA9");
    // The full text takes 6 bytes and a terminator, so 7 is the smallest size that succeeds. A
    // size of 1, as below, holds the terminator alone.
    EXPECT_TRUE(string->GetCString(buffer, 7, UTF8::Instance()));
    EXPECT_STREQ(buffer, "h\xC3\xA9llo");
    EXPECT_FALSE(string->GetCString(buffer, 1, UTF8::Instance()));
    EXPECT_STREQ(buffer, "");
  }
}

TEST_F(NonASCIIStringTest, CStringFailsWhereTheEncodingCannotFollow) {
  IRZString* string = StringWithChars(hello_, 5);
  // Unlike GetCString, which returns false and leaves the part it managed, CString throws when the
  // text cannot be encoded completely.
  EXPECT_EQ(MessageOf<base::RZException>([&] { string->CString(ASCII::Instance()); }),
            "IRZString::CString failed");
  EXPECT_STREQ(string->GetUTF8(), "h\xC3\xA9llo");
  EXPECT_STREQ(string->CString(UTF8::Instance()), "h\xC3\xA9llo");
}

TEST_F(NonASCIIStringTest, GetBytesSubstitutes) {
  IRZString* string = StringWithChars(hello_, 5);
  std::uint8_t bytes[8];
  std::int64_t written;
  // The substitute takes the place of U+00E9, so conversion covers all 5 units.
  EXPECT_EQ(string->GetBytes(RZRange{0, 5}, ASCII::Instance(), '?', bytes, 8, &written), 5);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), written), "h?llo");
  // A substitute of 0 means none: conversion stops in front of U+00E9, with "h" as the one unit
  // done.
  EXPECT_EQ(string->GetBytes(RZRange{0, 5}, ASCII::Instance(), 0, bytes, 8, &written), 1);
  EXPECT_EQ(written, 1);
}

}  // namespace
}  // namespace data
}  // namespace rzfoundation
