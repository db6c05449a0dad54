// UTF-8 forms and what the decoder makes of them, for every path text takes
// into the library: host arguments and strings read from the wire. A form
// that decodes gives its units; the others fail with "decode failed".
#ifndef TESTS_SUPPORT_UTF8_FORMS_H_
#define TESTS_SUPPORT_UTF8_FORMS_H_

#include <ostream>
#include <string>

namespace test_agent {

struct Utf8Form {
  const char* name;
  std::string bytes;
  bool decodes;
  std::u16string units;
};

// Named, not dumped, in the names of the cases.
inline void PrintTo(const Utf8Form& form, std::ostream* out) { *out << form.name; }

inline const Utf8Form kUtf8Forms[] = {
    {"ShortestTwoByte", "\xC2\x80", true, u"\u0080"},
    {"ShortestThreeByte", "\xE0\xA0\x80", true, u"\u0800"},
    {"ShortestFourByte", "\xF0\x90\x80\x80", true, u"\U00010000"},
    // Modified UTF-8: NUL in two bytes, surrogates one at a time.
    {"TwoByteNul", std::string("\xC0\x80", 2), true, std::u16string(1, u'\0')},
    {"EncodedLoneSurrogate", "\xED\xA0\x80", true, std::u16string(1, char16_t{0xD800})},
    {"EncodedSurrogatePair", "\xED\xA0\xBD\xED\xB8\x80", true, u"\U0001F600"},
    {"ContinuationAsLead", "\x80\xBF", true, u"\u0080\u00BF"},
    {"BeyondUnicode", "\xF4\x90\x80\x80", true, u"\uFFFD"},
    {"FiveByteSlash", "\xF8\x80\x80\x80\xAF", true, u"\uFFFD"},
    {"SixByteSlash", "\xFC\x80\x80\x80\x80\xAF", true, u"\uFFFD"},
    {"LeadBeforeParenthesis", "\xC3\x28", false, u""},
    {"ThreeByteBrokenSecond", "\xE2\x28\xA1", false, u""},
    {"ThreeByteBrokenThird", "\xE2\x82\x28", false, u""},
    {"FourByteBrokenLast", "\xF0\x9F\x98\x28", false, u""},
    {"FiveByteBrokenLast", "\xF8\x80\x80\x80\x41", false, u""},
    {"OverlongSlash", "\xC0\xAF", false, u""},
    {"OverlongTwoByteTop", "\xC1\xBF", false, u""},
    {"OverlongThreeByteSlash", "\xE0\x80\xAF", false, u""},
    {"OverlongThreeByteTop", "\xE0\x9F\xBF", false, u""},
    {"OverlongFourByteSlash", "\xF0\x80\x80\xAF", false, u""},
    {"OverlongFourByteTop", "\xF0\x8F\xBF\xBF", false, u""},
    {"CutShort", "\xE2\x82", false, u""},
};

// The form between long runs of text: past every short-text fast path, so
// that it is counted before it is converted.
inline std::string InLongText(const std::string& bytes) {
  return std::string(1100, 'a') + bytes + "z";
}
inline std::u16string InLongText(const std::u16string& units) {
  return std::u16string(1100, u'a') + units + u"z";
}

}  // namespace test_agent

#endif  // TESTS_SUPPORT_UTF8_FORMS_H_
