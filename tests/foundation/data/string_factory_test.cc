#include "foundation/data/string_factory.h"

#include <gtest/gtest.h>

#include "foundation/base/exception.h"
#include "foundation/base/ref.h"
#include "foundation/data/ascii_encoding.h"
#include "foundation/data/literal.h"
#include "foundation/data/utf8_encoding.h"
#include "string_test_util.h"
#include "support/utf8_forms.h"

namespace rzfoundation {
namespace data {
namespace {

using StringFactoryTest = PoolTest;

TEST_F(StringFactoryTest, StringWithChars) {
  const UniChar units[] = {'a', 0x20AC, 0};
  RZRef<UTF16String> string(CreateStringWithChars(units, 2));
  EXPECT_EQ(string->RetainCount(), 1);
  EXPECT_EQ(UnitsOf(string.Get()), (UString{'a', 0x20AC}));
  // The buffer ends in a terminator that the length of 2 does not count.
  EXPECT_EQ(string->GetUTF16()[2], 0);
  // Null is accepted for zero units because nothing is read; with a length of 1, as in the last
  // check, it throws.
  EXPECT_EQ(StringWithChars(nullptr, 0)->GetLength(), 0);
  EXPECT_EQ(MessageOf<base::RZIllegalArgument>([&] { CreateStringWithChars(units, -1); }),
            "length < 0");
  MessageOf<base::RZNullPtr>([] { CreateStringWithChars(nullptr, 1); });
}

TEST_F(StringFactoryTest, StringWithUTF16) {
  // The first zero ends the text, so the "c" behind it is not read.
  const UniChar text[] = {'a', 'b', 0, 'c', 0};
  EXPECT_EQ(UnitsOf(StringWithUTF16(text)), Units("ab"));
  RZRef<UTF16String> owned(CreateStringWithUTF16(text));
  EXPECT_EQ(owned->GetLength(), 2);
  MessageOf<base::RZNullPtr>([] { StringWithUTF16(nullptr); });
}

TEST_F(StringFactoryTest, StringWithBytes) {
  // Four bytes give two units: E2 82 AC encodes U+20AC and "!" stands for itself.
  RZRef<UTF16String> euro(CreateStringWithBytes("\xE2\x82\xAC!", 4, UTF8::Instance()));
  EXPECT_EQ(UnitsOf(euro.Get()), (UString{0x20AC, '!'}));
  // Decoding as ASCII does not fail on a byte above 7F; E9 becomes the unit of the same value.
  RZRef<UTF16String> latin(CreateStringWithBytes("\xE9", 1, ASCII::Instance()));
  EXPECT_EQ(UnitsOf(latin.Get()), (UString{0x00E9}));
  RZRef<UTF16String> empty(CreateStringWithBytes(nullptr, 0, UTF8::Instance()));
  EXPECT_EQ(empty->GetLength(), 0);
  // C3 opens a two-byte sequence and the input ends before the second byte.
  EXPECT_EQ(MessageOf<base::RZIllegalArgument>(
                [] { CreateStringWithBytes("a\xC3", 2, UTF8::Instance()); }),
            "decode failed");
  EXPECT_EQ(
      MessageOf<base::RZIllegalArgument>([] { CreateStringWithBytes("a", -2, UTF8::Instance()); }),
      "length < 0");
  MessageOf<base::RZNullPtr>([] { CreateStringWithBytes(nullptr, 1, UTF8::Instance()); });
  MessageOf<base::RZNullPtr>([] { CreateStringWithBytes("a", 1, nullptr); });
}

TEST_F(StringFactoryTest, LongTextFromBytes) {
  // Checks that longer input arrives complete, with the terminator right behind the last of its
  // 1000 units.
  const std::string text(1000, 'z');
  RZRef<UTF16String> string(CreateStringWithBytes(text.data(), text.size(), UTF8::Instance()));
  EXPECT_EQ(UnitsOf(string.Get()), Units(text));
  EXPECT_EQ(string->GetUTF16()[1000], 0);
}

TEST_F(StringFactoryTest, StringWithUTF8) {
  UTF16String* string = StringWithUTF8("h\xC3\xA9llo");
  EXPECT_EQ(UnitsOf(string), (UString{'h', 0x00E9, 'l', 'l', 'o'}));
  // Encoding back to UTF-8 restores the original bytes.
  EXPECT_STREQ(string->GetUTF8(), "h\xC3\xA9llo");
  MessageOf<base::RZNullPtr>([] { StringWithUTF8(nullptr); });
}

// What a host argument becomes: short text decoded straight into the
// string, long text counted first.
TEST_F(StringFactoryTest, UTF8FormsOfHostText) {
  for (const test_agent::Utf8Form& form : test_agent::kUtf8Forms) {
    for (const bool inLongText : {false, true}) {
      SCOPED_TRACE(std::string(form.name) + (inLongText ? " in long text" : ""));
      const std::string bytes = inLongText ? test_agent::InLongText(form.bytes) : form.bytes;
      if (!form.decodes) {
        EXPECT_EQ(MessageOf<base::RZIllegalArgument>(
                      [&] { CreateStringWithBytes(bytes.data(), bytes.size(), UTF8::Instance()); }),
                  "decode failed");
        continue;
      }
      const std::u16string units = inLongText ? test_agent::InLongText(form.units) : form.units;
      RZRef<UTF16String> string(
          CreateStringWithBytes(bytes.data(), bytes.size(), UTF8::Instance()));
      EXPECT_EQ(UnitsOf(string.Get()), UString(units.begin(), units.end()));
    }
  }
}

TEST_F(StringFactoryTest, UTF16StringIsItsOwnClone) {
  RZRef<UTF16String> string(CreateStringWithUTF16(PLATFORM_WIDE("same")));
  // The text cannot change, so Clone can return the same object with one more count. Both RZRefs
  // hold it, hence 2.
  RZRef<IRZString> clone(string->Clone());
  EXPECT_EQ(clone.Get(), string.Get());
  EXPECT_EQ(string->RetainCount(), 2);
}

TEST_F(StringFactoryTest, MutableStrings) {
  RZRef<IRZMutableString> owned(CreateMutableString(10));
  EXPECT_EQ(owned->RetainCount(), 1);
  // The argument reserves room and does not set the length.
  EXPECT_EQ(owned->GetLength(), 0);
  EXPECT_EQ(MessageOf<base::RZIllegalArgument>([] { CreateMutableString(-1); }), "size < 0");
  EXPECT_EQ(MessageOf<base::RZIllegalArgument>([] { MutableStringWithCapacity(-1); }), "size < 0");

  IRZMutableString* large = MutableStringWithCapacity(1000);
  const std::string text(1000, 'm');
  // Fills the string to exactly the capacity it was given.
  large->Append(StringWithUTF8(text.c_str()));
  EXPECT_EQ(UnitsOf(large), Units(text));

  IRZMutableString* copy = MutableCopy(RZ_LITERAL("copied"));
  EXPECT_EQ(UnitsOf(copy), Units("copied"));
  MessageOf<base::RZNullPtr>([] { MutableCopy(nullptr); });
}

}  // namespace
}  // namespace data
}  // namespace rzfoundation
