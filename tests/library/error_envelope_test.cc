/*
 * Pins the exact text that ErrorEnvelope puts around a message and the escaping that
 * AppendXMLEscaped does inside it. Whole envelopes are compared as UTF-8, while Escaped works on
 * UTF-16 code units, so that lone surrogates and embedded NULs can be compared exactly. Text
 * builds the input and Units reads the result back, both under the fixture's pool.
 */
#include "library/error_envelope.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/base/autorelease_pool.h"
#include "foundation/base/exception.h"
#include "foundation/data/mutable_string.h"
#include "foundation/data/string.h"
#include "foundation/data/string_factory.h"

namespace kwex {
namespace hestal {
namespace library {
namespace {

namespace data = rzfoundation::data;
using rzfoundation::UniChar;

// The blank before the message element is part of the expected output; the length of 80 checked
// below guards this constant against an accidental edit.
const char kHead[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><genericResponse status=\"error\"> <message>";
const char kTail[] = "</message></genericResponse>";

std::u16string Units(const data::IRZString* text) {
  std::u16string units;
  for (std::int32_t i = 0; i < text->GetLength(); ++i) units.push_back(text->CharAt(i));
  return units;
}

// The length is passed along, so an embedded NUL stays in the text instead of ending it.
data::IRZString* Text(const std::u16string& units) {
  return data::StringWithChars(reinterpret_cast<const UniChar*>(units.data()),
                               static_cast<std::int64_t>(units.size()));
}

// What AppendXMLEscaped adds behind "[".
std::u16string Escaped(const std::u16string& text) {
  data::IRZMutableString* target = data::MutableStringWithCapacity(0);
  // Seeded so that an append that replaced the earlier content would be noticed.
  target->Append(static_cast<UniChar>('['));
  AppendXMLEscaped(target, Text(text));
  const std::u16string units = Units(target);
  EXPECT_EQ(units.substr(0, 1), u"[");
  return units.substr(1);
}

class ErrorEnvelopeTest : public ::testing::Test {
 protected:
  rzfoundation::base::AutoReleaseScope pool_;
};

TEST_F(ErrorEnvelopeTest, GeneralErrorIsHeadMessageAndTailRunTogether) {
  ASSERT_EQ(std::string(kHead).size(), 80u);
  EXPECT_EQ(
      std::string(ErrorEnvelope(data::StringWithUTF8("AsyncRunnable General Error"))->GetUTF8()),
      std::string(kHead) + "AsyncRunnable General Error" + kTail);
}

TEST_F(ErrorEnvelopeTest, NoMessageLeavesTheElementEmpty) {
  EXPECT_EQ(std::string(ErrorEnvelope(nullptr)->GetUTF8()), std::string(kHead) + kTail);
  EXPECT_EQ(std::string(ErrorEnvelope(data::StringWithUTF8(""))->GetUTF8()),
            std::string(kHead) + kTail);
}

TEST_F(ErrorEnvelopeTest, TheFiveReservedCharactersBecomeEntities) {
  EXPECT_EQ(std::string(ErrorEnvelope(data::StringWithUTF8("a\"b&c'd<e>f"))->GetUTF8()),
            std::string(kHead) + "a&quot;b&amp;c&apos;d&lt;e&gt;f" + kTail);
}

TEST_F(ErrorEnvelopeTest, EveryOtherUnitGoesInAsItIs) {
  struct Case {
    const char* name;
    std::u16string text;
  };
  const Case cases[] = {
      {"ControlCharacters", std::u16string(u"\x01\t\n\r\x1F\x7F")},
      {"EmbeddedNul", std::u16string(u"a\0b", 3)},
      {"LoneHighSurrogate", std::u16string(1, u'\xD800') + u"x"},
      {"LoneLowSurrogate", u"x" + std::u16string(1, u'\xDFFF')},
      {"SurrogatePair", u"\U0001F600"},
      {"NonAscii", u"\u00E9\u4E2D\uFFFF"},
      {"EntityLookalikes", u"&amp without ; # = / ?"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::u16string expected;
    for (char16_t unit : c.text) {
      // Only the ampersand is replaced here, so the rows must not hold the other four reserved
      // characters.
      expected += unit == u'&' ? std::u16string(u"&amp;") : std::u16string(1, unit);
    }
    EXPECT_EQ(Escaped(c.text), expected);
  }
}

TEST_F(ErrorEnvelopeTest, AppendingKeepsWhatTheTargetHeld) {
  EXPECT_EQ(Escaped(u""), u"");
  EXPECT_EQ(Escaped(u"<<"), u"&lt;&lt;");
  // Null text is refused here, whereas ErrorEnvelope accepts a null message and leaves the element
  // empty.
  EXPECT_THROW(AppendXMLEscaped(data::MutableStringWithCapacity(0), nullptr),
               rzfoundation::base::RZNullPtr);
}

}  // namespace
}  // namespace library
}  // namespace hestal
}  // namespace kwex
