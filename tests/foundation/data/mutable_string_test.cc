/*
 * Edits mutable strings in place and compares their code units with the expected text, and checks
 * the exceptions raised for bad indexes, ranges, lengths and null arguments. Most tests start from
 * a string made by Holding and read it back through UnitsOf. Several carry one string through a
 * series of edits, so later expectations build on earlier ones and the statements cannot be
 * reordered freely. The last tests cover the ways text leaves a mutable string: taken over,
 * cloned, or read directly from its buffer.
 */
#include "foundation/data/mutable_utf16_string.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/base/exception.h"
#include "foundation/base/ref.h"
#include "foundation/data/literal.h"
#include "foundation/data/string_factory.h"
#include "foundation/data/utf8_encoding.h"
#include "string_test_util.h"

namespace rzfoundation {
namespace data {
namespace {

class MutableStringTest : public PoolTest {
 protected:
  // Goes through an immutable string first because MutableCopy takes a string object, not bytes.
  // Tests use the result without releasing it.
  IRZMutableString* Holding(const char* text) { return MutableCopy(StringWithUTF8(text)); }
};

// AppendFormatV takes a va_list, so this helper turns a variable argument list into one. The
// arguments must match the format, as for printf.
IRZMutableString* AppendFormatted(IRZMutableString* string, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  string->AppendFormatV(format, arguments);
  va_end(arguments);
  return string;
}

TEST_F(MutableStringTest, InsertCharsChecksTheIndex) {
  IRZMutableString* string = Holding("abc");
  const UniChar units[] = {'x', 'y'};
  // An index equal to the length is valid and appends: 3 is the end of "abc".
  string->InsertChars(3, units, 2);
  EXPECT_EQ(UnitsOf(string), Units("abcxy"));
  string->InsertChars(0, units, 1);
  EXPECT_EQ(UnitsOf(string), Units("xabcxy"));
  // The upper bound in the message is the length plus one and is itself excluded. For "abc",
  // positions 0 to 3 are valid, so 4 is reported against [0:4].
  EXPECT_EQ(MessageOf<base::RZOutOfRange>([&] { Holding("abc")->InsertChars(4, units, 1); }),
            "Index out of bounds 4  [0:4]");
  EXPECT_EQ(MessageOf<base::RZOutOfRange>([&] { Holding("abc")->InsertChars(-1, units, 1); }),
            "Index out of bounds -1  [0:4]");
  // Index 0 is valid, so that the negative length is what gets reported.
  EXPECT_EQ(MessageOf<base::RZIllegalArgument>([&] { string->InsertChars(0, units, -1); }),
            "length < 0");
  // The form with a length and the zero-terminated form both reject null.
  MessageOf<base::RZNullPtr>([&] { string->InsertChars(0, nullptr, 1); });
  MessageOf<base::RZNullPtr>([&] { string->InsertChars(0, nullptr); });
  // The failed calls on this string left its text as it was.
  EXPECT_EQ(UnitsOf(string), Units("xabcxy"));
}

TEST_F(MutableStringTest, InsertTerminatedText) {
  IRZMutableString* string = Holding("ad");
  const UniChar text[] = {'b', 'c', 0};
  EXPECT_EQ(string->InsertChars(1, text), string);
  EXPECT_EQ(UnitsOf(string), Units("abcd"));
}

TEST_F(MutableStringTest, InsertString) {
  IRZMutableString* string = Holding("ae");
  // A range is a location and a length, so {1, 3} picks "bcd" out of "xbcdx".
  string->InsertString(1, RZ_LITERAL("xbcdx"), RZRange{1, 3});
  EXPECT_EQ(UnitsOf(string), Units("abcde"));
  string->InsertString(5, RZ_LITERAL("!"));
  EXPECT_EQ(UnitsOf(string), Units("abcde!"));
  // What is reported is the end of the source range, 1 + 2 = 3, against the two units of "ab".
  EXPECT_EQ(MessageOf<base::RZOutOfRange>([&] {
              string->InsertString(0, RZ_LITERAL("ab"), RZRange{1, 2});
            }),
            "Index out of bounds 3  [0:2]");
  EXPECT_EQ(MessageOf<base::RZOutOfRange>([&] { string->InsertString(7, RZ_LITERAL("a")); }),
            "Index out of bounds 7  [0:7]");
  MessageOf<base::RZNullPtr>([&] { string->InsertString(0, nullptr); });
  // Null is rejected even when the range is empty and nothing would be read.
  MessageOf<base::RZNullPtr>([&] { string->InsertString(0, nullptr, RZRange{0, 0}); });
  EXPECT_EQ(UnitsOf(string), Units("abcde!"));
}

TEST_F(MutableStringTest, InsertingItselfCopiesFirst) {
  IRZMutableString* string = Holding("abc");
  // Source and destination are the same buffer. Moving the tail "bc" to make room would change the
  // source halfway through, so the text has to be copied first: "a" + "abc" + "bc" gives "aabcbc".
  string->InsertString(1, string);
  EXPECT_EQ(UnitsOf(string), Units("aabcbc"));
  // Appending doubles the 6 units to 12, which is why the next range is {0, 12}. Replacing the
  // whole text with itself must then leave it unchanged.
  string->Append(string);
  EXPECT_EQ(UnitsOf(string), Units("aabcbcaabcbc"));
  string->Replace(RZRange{0, 12}, string);
  EXPECT_EQ(UnitsOf(string), Units("aabcbcaabcbc"));
}

TEST_F(MutableStringTest, AppendAUnit) {
  IRZMutableString* string = Holding("ab");
  // The braces make the argument a UniChar, which selects the overload for a single unit. Append
  // returns the string, so calls can be chained.
  string->Append(UniChar{'c'})->Append(RZ_LITERAL("de"));
  EXPECT_EQ(UnitsOf(string), Units("abcde"));
}

TEST_F(MutableStringTest, DeleteAndClear) {
  IRZMutableString* string = Holding("abcdef");
  string->Delete(RZRange{1, 2});
  EXPECT_EQ(UnitsOf(string), Units("adef"));
  // An empty range at the very end is valid, as 4 + 0 does not pass the length of 4. The range {3,
  // 2} below ends at 5 and fails.
  string->Delete(RZRange{4, 0});
  EXPECT_EQ(UnitsOf(string), Units("adef"));
  EXPECT_EQ(MessageOf<base::RZOutOfRange>([&] {
              string->Delete(RZRange{3, 2});
            }),
            "Index out of bounds 5  [0:4]");
  string->Clear();
  EXPECT_EQ(string->GetLength(), 0);
  // A cleared string can still be appended to.
  string->Append(RZ_LITERAL("again"));
  EXPECT_EQ(UnitsOf(string), Units("again"));
}

TEST_F(MutableStringTest, ReplaceShrinksOrGrowsInPlace) {
  // The rows cover a replacement shorter than the range, a longer one, an empty one, an empty
  // range at the end (which inserts) and one of equal length. In the first, three units become
  // one: "a" + "X" + "ef".
  struct {
    const char* text;
    RZRange range;
    const char* replacement;
    const char* result;
  } const cases[] = {
      {"abcdef", {1, 3}, "X", "aXef"}, {"abcdef", {1, 1}, "XYZ", "aXYZcdef"},
      {"abcdef", {0, 6}, "", ""},      {"abc", {3, 0}, "de", "abcde"},
      {"abc", {1, 1}, "B", "aBc"},
  };
  for (const auto& c : cases) {
    IRZMutableString* string = Holding(c.text);
    string->Replace(c.range, StringWithUTF8(c.replacement));
    EXPECT_EQ(UnitsOf(string), Units(c.result)) << c.text << " " << c.replacement;
  }
  EXPECT_EQ(MessageOf<base::RZOutOfRange>([&] {
              Holding("abc")->Replace(RZRange{2, 2}, RZ_LITERAL("x"));
            }),
            "Index out of bounds 4  [0:3]");
  MessageOf<base::RZNullPtr>([&] { Holding("abc")->Replace(RZRange{0, 1}, nullptr); });
}

TEST_F(MutableStringTest, ReplaceAll) {
  // Replacements are not searched again: each "a" of "aaa" becomes "aa" once, giving 6 units and a
  // count of 3. In "<<>>" the match starts at the second unit. An empty target matches nothing and
  // returns 0.
  struct {
    const char* text;
    const char* target;
    const char* replacement;
    const char* result;
    std::int32_t count;
  } const cases[] = {
      {"/a/b/", "/", "\\", "\\a\\b\\", 3}, {"aaa", "a", "aa", "aaaaaa", 3},
      {"abcabc", "bc", "", "aa", 2},       {"abc", "x", "y", "abc", 0},
      {"<<>>", "<>", "-", "<->", 1},       {"abc", "", "x", "abc", 0},
  };
  for (const auto& c : cases) {
    IRZMutableString* string = Holding(c.text);
    EXPECT_EQ(string->ReplaceAll(StringWithUTF8(c.target), StringWithUTF8(c.replacement)), c.count)
        << c.text;
    EXPECT_EQ(UnitsOf(string), Units(c.result)) << c.text;
  }
  MessageOf<base::RZNullPtr>([&] { Holding("a")->ReplaceAll(nullptr, RZ_LITERAL("b")); });
  MessageOf<base::RZNullPtr>([&] { Holding("a")->ReplaceAll(RZ_LITERAL("a"), nullptr); });
}

TEST_F(MutableStringTest, Trim) {
  // Whitespace goes from both ends, including vertical tab and form feed, while the space inside
  // "a b" stays. Text made up of whitespace alone becomes empty.
  struct {
    const char* text;
    const char* result;
  } const cases[] = {
      {"  a b \t\r\n", "a b"}, {"   ", ""}, {"", ""}, {"\v\fx", "x"}, {"x", "x"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(UnitsOf(Holding(c.text)->Trim()), Units(c.result)) << c.text;
  }
}

TEST_F(MutableStringTest, TakeStringFromTheHeap) {
  IRZMutableString* string = MutableStringWithCapacity(0);
  const std::string text(300, 'q');
  string->Append(StringWithUTF8(text.c_str()));
  // TakeString moves the text into a string that the caller owns and leaves the source empty but
  // usable.
  RZRef<UTF16String> taken(string->TakeString());
  EXPECT_EQ(taken->GetLength(), 300);
  EXPECT_EQ(UnitsOf(taken.Get()), Units(text));
  EXPECT_EQ(string->GetLength(), 0);
  // Writing to the source again shows that the two no longer share a buffer; otherwise "later"
  // would overwrite the start of the taken text.
  string->Append(RZ_LITERAL("later"));
  EXPECT_EQ(UnitsOf(string), Units("later"));
  EXPECT_EQ(UnitsOf(taken.Get()), Units(text));
}

// Short text follows the same contract as the 300 units above.
TEST_F(MutableStringTest, TakeStringFromInlineStorage) {
  IRZMutableString* string = Holding("short");
  RZRef<UTF16String> taken(string->TakeString());
  EXPECT_EQ(UnitsOf(taken.Get()), Units("short"));
  EXPECT_EQ(string->GetLength(), 0);
}

TEST_F(MutableStringTest, CloneIsAnIndependentSnapshot) {
  IRZMutableString* string = Holding("before");
  RZRef<IRZString> clone(string->Clone());
  // A mutable string cannot stand in for its own clone, since later edits would show through. It
  // yields a separate UTF16String instead.
  EXPECT_NE(clone.Get(), string);
  EXPECT_NE(dynamic_cast<UTF16String*>(clone.Get()), nullptr);
  string->Append(RZ_LITERAL(" and after"));
  EXPECT_EQ(UnitsOf(clone.Get()), Units("before"));
  EXPECT_TRUE(clone->Equals(RZ_LITERAL("before")));
}

TEST_F(MutableStringTest, AppendBytesAndFormats) {
  IRZMutableString* string = Holding("");
  // Three bytes become two units, because C3 A9 is the UTF-8 form of U+00E9.
  string->AppendBytes("h\xC3\xA9", 3, UTF8::Instance());
  EXPECT_EQ(UnitsOf(string), (UString{'h', 0x00E9}));
  // E2 82 is the start of a three-byte sequence that lacks its last byte. The "!" before it was
  // already decoded and stays in the string although the call throws.
  EXPECT_EQ(MessageOf<base::RZIllegalArgument>(
                [&] { string->AppendBytes("!\xE2\x82", 3, UTF8::Instance()); }),
            "decode failed");
  EXPECT_EQ(UnitsOf(string), (UString{'h', 0x00E9, '!'}));
  AppendFormatted(string, " %d-%s", 7, "x");
  EXPECT_EQ(UnitsOf(string), (UString{'h', 0x00E9, '!', ' ', '7', '-', 'x'}));
}

TEST_F(MutableStringTest, GetUTF16IsTheBufferTerminated) {
  IRZMutableString* string = Holding("abcd");
  // The buffer still has room for the two deleted units, so the terminator has to sit right after
  // "ab" for the unbounded read below to stop there.
  string->Delete(RZRange{2, 2});
  EXPECT_EQ(UString(string->GetUTF16()), Units("ab"));
  // Both calls give the same pointer: reading the text makes no copy.
  EXPECT_EQ(string->GetUTF16(), string->PeekUTF16());
}

}  // namespace
}  // namespace data
}  // namespace rzfoundation
