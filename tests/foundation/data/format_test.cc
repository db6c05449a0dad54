/*
 * Pins the printf-like formatter that builds UTF-16 strings and also writes into UTF-16 and UTF-8
 * builders. A table of calls covers the accepted specs, among them %@ for an object's description
 * and %& for its class name, and a second table covers the specs that raise. Further tests look at
 * what remains in a builder after a failure, at staying within the inline buffers and at who owns
 * the result. A line feed in the format becomes CR LF, whereas one in an argument is left alone.
 */
#include "foundation/data/format.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

#include "foundation/base/exception.h"
#include "foundation/base/raise.h"
#include "foundation/data/literal.h"
#include "foundation/data/string_factory.h"
#include "foundation/data/utf16_builder.h"
#include "foundation/data/utf8_builder.h"
#include "foundation/data/utf8_encoding.h"
#include "string_test_util.h"

namespace rzfoundation {
namespace data {
namespace {

// Makes a pointer with a known value for the pointer specs. It is printed and never dereferenced.
const void* Address(std::uintptr_t value) { return reinterpret_cast<const void*>(value); }

// An object without a description of its own.
class Plain final : public IRZType {};

// Appends a little, then fails.
class FailingDescription final : public IRZType {
 public:
  void Describe(IRZStringAppender& appender) const override {
    // Appended before the failure on purpose, so a test can see that output already written is not
    // rolled back.
    appender.AppendCString("partial");
    base::RaiseIllegalState("broken");
  }
};

// The call is wrapped in a function so that calls with different argument lists fit in one table
// and each runs when its case is reached.
struct FormatCase {
  const char* name;
  std::function<UTF16String*()> format;
  std::string expected;
};

using FormatTest = PoolTest;

TEST_F(FormatTest, Examples) {
  // The closing 0 is needed because %S gets no length and reads up to the terminator.
  const UniChar wide[] = {'w', 'i', 'd', 'e', 0};
  // Fourteen characters, "%" and "d" included.
  const std::string longest = "%" + std::string(12, '-') + "d|";
  // Integer specs narrow their argument: %lld of 2^32 + 5 gives 5, %hhd of 0x1FF keeps 0xFF and
  // gives -1, and %c of 0x141 keeps 0x41, an "A". Precision cuts before width pads, so %-6.2S of
  // "wide" is "wi" and four spaces. Null text, objects and pointers print "(null)" without
  // padding, and %@, %& and %c take no account of a width.
  const FormatCase cases[] = {
      {"LineFeed", [] { return StringWithFormat("a\nb"); }, "a\r\nb"},
      {"TrailingLineFeed", [] { return StringWithFormat("x\n"); }, "x\r\n"},
      {"LineFeeds", [] { return StringWithFormat("\n\n"); }, "\r\n\r\n"},
      {"Percent", [] { return StringWithFormat("100%%"); }, "100%"},
      {"PercentThenLetter", [] { return StringWithFormat("%%d"); }, "%d"},
      {"Padding", [] { return StringWithFormat("%5s|%-5s|", "ab", "cd"); }, "   ab|cd   |"},
      {"Precision", [] { return StringWithFormat("%.2s", "abcdef"); }, "ab"},
      {"PrecisionBeyond", [] { return StringWithFormat("%.10s", "abc"); }, "abc"},
      {"EmptyPrecision", [] { return StringWithFormat("%.s|", "abc"); }, "|"},
      {"NullText", [] { return StringWithFormat("%s", nullptr); }, "(null)"},
      {"NullTextNotPadded", [] { return StringWithFormat("%10s", nullptr); }, "(null)"},
      {"WidePadding", [] { return StringWithFormat("%20s|", "x"); }, std::string(19, ' ') + "x|"},
      {"WideLeftPadding", [] { return StringWithFormat("%-33s|", "x"); },
       "x" + std::string(32, ' ') + "|"},
      {"LineFeedInArgument", [] { return StringWithFormat("%s", "a\nb"); }, "a\nb"},
      {"UTF16Text", [&] { return StringWithFormat("%S|%6S|%-6.2S|", wide, wide, wide); },
       "wide|  wide|wi    |"},
      {"NullUTF16Text", [] { return StringWithFormat("%5S", nullptr); }, "(null)"},
      {"Object", [] { return StringWithFormat("%@", RZ_LITERAL("x")); }, "x"},
      {"ObjectIgnoresWidth", [] { return StringWithFormat("%10@", RZ_LITERAL("x")); }, "x"},
      {"MutableObject", [] { return StringWithFormat("<%@>", MutableCopy(RZ_LITERAL("m"))); },
       "<m>"},
      {"Encoding", [] { return StringWithFormat("%@", UTF8::Instance()); }, "UTF-8"},
      {"NullObject", [] { return StringWithFormat("%@", nullptr); }, "(null)"},
      {"ClassOfMutableString", [] { return StringWithFormat("%&", MutableCopy(RZ_LITERAL(""))); },
       "rzfoundation::data::MutableString"},
      {"ClassOfLiteral", [] { return StringWithFormat("%&", RZ_LITERAL("")); },
       "rzfoundation::data::RZLiteral"},
      {"ClassOfString", [] { return StringWithFormat("%&", StringWithUTF8("")); },
       "rzfoundation::data::UTF16String"},
      {"ClassOfNull", [] { return StringWithFormat("%&", nullptr); }, "(null)"},
      {"Character", [] { return StringWithFormat("%c", 0x141); }, "A"},
      {"CharacterIgnoresWidth", [] { return StringWithFormat("%5c|", 'x'); }, "x|"},
      {"Negative", [] { return StringWithFormat("%d", -1); }, "-1"},
      {"NegativeUnsigned", [] { return StringWithFormat("%u", -1); }, "4294967295"},
      {"LongLongTakesLow32Bits",
       [] { return StringWithFormat("%lld", (std::int64_t{1} << 32) + 5); }, "5"},
      {"LongLongAsIfUnsigned", [] { return StringWithFormat("%lld", std::int64_t{-1}); },
       "4294967295"},
      {"Long", [] { return StringWithFormat("%lu", 4000000000u); }, "4000000000"},
      {"ZeroPadded", [] { return StringWithFormat("%04d-%02d", 7, 3); }, "0007-03"},
      {"Flags", [] { return StringWithFormat("%+d|% d|%-4d|", 5, 5, 5); }, "+5| 5|5   |"},
      {"Radixes", [] { return StringWithFormat("%x %#X %o %i", 255, 255, 8, 42); },
       "ff 0XFF 10 42"},
      {"Short", [] { return StringWithFormat("%hhd %hu", 0x1FF, 0x10001); }, "-1 1"},
      {"Fixed", [] { return StringWithFormat("%.2f|%05.1f", 3.14159, 3.14159); }, "3.14|003.1"},
      {"General", [] { return StringWithFormat("%g %G", 0.5, 1e-10); }, "0.5 1E-10"},
      {"Exponent", [] { return StringWithFormat("%e %E", 1.5, 1.5); }, "1.500000e+00 1.500000E+00"},
      {"Pointer", [] { return StringWithFormat("%p", Address(0x1234)); }, "0000000000001234"},
      {"AlternatePointer", [] { return StringWithFormat("%#p", Address(0xABCDEF)); },
       "0X0000000000ABCDEF"},
      {"NullPointer", [] { return StringWithFormat("%#p", nullptr); }, "(null)"},
      {"TraceLine", [] { return StringWithFormat("%4d %#p\n", 1, Address(0x7FF612345678)); },
       "   1 0X00007FF612345678\r\n"},
      {"LongestSpec", [&] { return StringWithFormat(longest.c_str(), 5); }, "5|"},
  };
  for (const FormatCase& c : cases) {
    EXPECT_EQ(UnitsOf(c.format()), Units(c.expected)) << c.name;
  }
}

// %C keeps the low 16 bits, where %c keeps 8: 0x12345 becomes the single unit 2345 and not a
// surrogate pair.
TEST_F(FormatTest, CharacterOf16Bits) {
  EXPECT_EQ(UnitsOf(StringWithFormat("%C", 0x141)), UString{0x0141});
  EXPECT_EQ(UnitsOf(StringWithFormat("%C", 0x12345)), UString{0x2345});
}

TEST_F(FormatTest, DefaultDescription) {
  Plain* plain = new Plain;
  // The text is copied into a std::string, so the object can be released before the checks.
  const std::string text = StringWithFormat("%@", plain)->GetUTF8();
  IRZType::Release(plain);
  EXPECT_EQ(text.front(), '<');
  EXPECT_EQ(text.back(), '>');
  // Looks for the end of the class name alone, leaving open how the unnamed namespace before it is
  // spelled.
  EXPECT_NE(text.find("Plain 0X"), std::string::npos) << text;
  // After the name come " 0X" with 3 characters, 16 address digits and the closing ">", and
  // nothing else.
  EXPECT_EQ(text.size(), text.find(" 0X") + 3 + 16 + 1) << text;
}

// A single number is limited to 255 characters. The value 1e300 with %f has 301 digits, a point
// and 6 decimals, 308 in all, and the excess at the end is dropped without an error.
TEST_F(FormatTest, NumbersAreCutAt255Characters) {
  char full[1024];
  std::snprintf(full, sizeof full, "%f", 1e300);
  // Guards the test itself: if the full text were not longer than the limit, the comparison below
  // would prove nothing about cutting.
  ASSERT_GT(std::string(full).size(), 255u);
  EXPECT_EQ(UnitsOf(StringWithFormat("%f", 1e300)), Units(std::string(full, 255)));
}

TEST_F(FormatTest, Errors) {
  const std::string tooLong = "%" + std::string(17, '-') + "d";
  // A percent sign, 13 flags and the letter make 15 characters, one more than the longest spec
  // accepted in Examples.
  const std::string fifteen = "%" + std::string(13, '-') + "d";
  const std::string fifteenDigits = "%" + std::string(13, '1') + "d";
  // Two messages name the unsupported "*" as width or precision, and the other failures share one
  // text. A "*" after digits, as in "%5*d", falls under the general message. Length prefixes such
  // as L, z, j and I64 are refused, and so is a format that ends within a spec.
  struct {
    std::string format;
    const char* message;
  } const cases[] = {
      {"%*d", "'*' not supported as field width"},
      {"%.*s", "'*' not supported as field precision"},
      {"%k", "Invalid format spec"},
      {"%n", "Invalid format spec"},
      {"%-", "Invalid format spec"},
      {"ab%", "Invalid format spec"},
      {tooLong, "Invalid format spec"},
      {fifteen, "Invalid format spec"},
      {"%Lf", "Invalid format spec"},
      {"%zd", "Invalid format spec"},
      {"%jd", "Invalid format spec"},
      {"%I64d", "Invalid format spec"},
      {"%a", "Invalid format spec"},
      {"%F", "Invalid format spec"},
      {"%5*d", "Invalid format spec"},
      {"%99999999999d", "Invalid format spec"},
      {fifteenDigits, "Invalid format spec"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MessageOf<base::RZIllegalArgument>(
                  [&] { CreateStringWithFormat(c.format.c_str(), 1, 2, 3); }),
              c.message)
        << c.format;
  }
  MessageOf<base::RZNullPtr>([] { StringWithFormat(nullptr); });
}

// Formatting appends as it goes and does not undo anything when it raises. A caller that wants all
// or nothing has to note the length beforehand and deal with the rest itself.
TEST_F(FormatTest, WhatWasAppendedBeforeAFailureStays) {
  UTF16BuilderT<32> builder;
  MessageOf<base::RZIllegalArgument>([&] { builder.AppendFormat("ab%k"); });
  EXPECT_EQ(UString(builder.GetBuffer(), builder.GetLength()), Units("ab"));

  FailingDescription failing;
  UTF8BuilderT<32> line;
  // The exception from Describe passes through AppendFormat unchanged. By then "1 " and "partial"
  // are in the builder, and the "!" is never reached.
  EXPECT_EQ(MessageOf<base::RZIllegalState>([&] { line.AppendFormat("%d %@!", 1, &failing); }),
            "broken");
  EXPECT_EQ(std::string(line.GetBuffer(), line.GetLength()), "1 partial");
}

TEST_F(FormatTest, IntoAUTF8Builder) {
  UTF8BuilderT<1023> line;
  // Zero-terminated for %S, while StringWithChars is given the length 1 and so leaves the
  // terminator out.
  const UniChar euro[] = {0x20AC, 0};
  // The UTF-16 arguments are turned into UTF-8 on the way, three bytes for each euro sign. The two
  // spaces after INFO are one of padding to width 5 and one from the format.
  line.AppendFormat("%04d : %-5s %@ %S\n", 2024, "INFO", StringWithChars(euro, 1), euro);
  EXPECT_EQ(std::string(line.GetBuffer(), line.GetLength()),
            "2024 : INFO  \xE2\x82\xAC \xE2\x82\xAC\r\n");
}

TEST_F(FormatTest, ShortResultsStayInTheInlineBuffers) {
  UTF16BuilderT<255> text;
  text.AppendFormat("%s %d %@ %& %p %.1f\n", "text", 42, RZ_LITERAL("literal"), UTF8::Instance(),
                    Address(1), 0.5);
  EXPECT_TRUE(IsInline(text));

  UTF8BuilderT<1023> line;
  // The prefix "2024-01-02 : INFO  " is 10 + 3 + 5 + 1 = 19 characters, so the line fills the 1023
  // bytes exactly and must still not move to the heap.
  const std::string message(1023 - 19, 'm');
  line.AppendFormat("%04d-%02d-%02d : %-5s %s", 2024, 1, 2, "INFO", message.c_str());
  EXPECT_EQ(line.GetLength(), 1023);
  EXPECT_TRUE(IsInline(line));
}

TEST_F(FormatTest, OwnedAndLongResults) {
  // The Create form returns a string the caller owns, with a count of 1, and the RZRef releases
  // it. The StringWithFormat results used elsewhere are not released by their callers.
  RZRef<UTF16String> owned(CreateStringWithFormat("%s-%d", "n", 1));
  EXPECT_EQ(owned->RetainCount(), 1);
  EXPECT_EQ(UnitsOf(owned.Get()), Units("n-1"));
  // Two arguments of 400 characters give 800, which shows that the limit of 255 for numbers does
  // not apply to text.
  const std::string text(400, 'L');
  RZRef<UTF16String> longer(CreateStringWithFormat("%s%s", text.c_str(), text.c_str()));
  EXPECT_EQ(UnitsOf(longer.Get()), Units(text + text));
}

}  // namespace
}  // namespace data
}  // namespace rzfoundation
