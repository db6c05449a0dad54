// Texts a peer may send that must not break or flood a log line, with what a
// log line shows of each.
#ifndef TESTS_SUPPORT_PEER_TEXTS_H_
#define TESTS_SUPPORT_PEER_TEXTS_H_

#include <gtest/gtest.h>

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

#include "foundation/data/string.h"
#include "foundation/data/string_factory.h"

namespace test_agent {

struct PeerText {
  const char* name;
  std::u16string text;
  // What a log line holds of it (UTF-8).
  std::string logged;
};

inline void PrintTo(const PeerText& text, std::ostream* out) { *out << text.name; }

inline const std::vector<PeerText>& PeerTexts() {
  static const std::vector<PeerText> texts = {
      {"ForgedLine", u"done\r\n2026-12-22 21:37:36 : INFO  forged",
       "done\\r\\n2026-12-22 21:37:36 : INFO  forged"},
      {"LoneCarriageReturn", u"left\rright", "left\\rright"},
      {"Nul", std::u16string(u"a\0b", 3), "a\\x00b"},
      {"Escape", u"\x1b[2Jcleared", "\\x1B[2Jcleared"},
      {"Delete", u"rub\x7fout", "rub\\x7Fout"},
      {"Backslash", u"C:\\dir\\n", "C:\\\\dir\\\\n"},
      {"LineSeparator", u"one\u2028two", "one\\u2028two"},
      {"NonASCII", u"Gr\u00fc\u00dfe \u65e5\u672c \u00e9t\u00e9",
       "Gr\xc3\xbc\xc3\x9f"
       "e \xe6\x97\xa5\xe6\x9c\xac \xc3\xa9t\xc3\xa9"},
      {"FiftyKilobytes", std::u16string(51200, u'x'),
       std::string(4096, 'x') + "... (47104 more characters)"},
  };
  return texts;
}

// The text as a string, autoreleased.
inline rzfoundation::data::IRZString* PeerString(const PeerText& text) {
  return rzfoundation::data::StringWithChars(
      reinterpret_cast<const rzfoundation::UniChar*>(text.text.data()),
      static_cast<std::int64_t>(text.text.size()));
}

// The first line of log that holds marker, without its CR LF; empty when no
// line holds it.
inline std::string LineWith(const std::string& log, const std::string& marker) {
  const std::size_t at = log.find(marker);
  if (at == std::string::npos) return "";
  const std::size_t start = log.rfind("\r\n", at);
  const std::size_t from = start == std::string::npos ? 0 : start + 2;
  const std::size_t end = log.find("\r\n", at);
  return log.substr(from, end == std::string::npos ? std::string::npos : end - from);
}

// line is one line that shows text escaped and bounded: no line break or
// other control character of the peer's is left in it.
inline void ExpectSafeLine(const std::string& line, const PeerText& text) {
  // A cut text leaves the room its message took before it to the text.
  const std::size_t note = text.logged.find("... (");
  if (note == std::string::npos) {
    EXPECT_NE(line.find(text.logged), std::string::npos) << line.substr(0, 300);
  } else {
    EXPECT_NE(line.find(text.logged.substr(note - 8, 13)), std::string::npos) << line.size();
    EXPECT_NE(line.find(" more characters)"), std::string::npos) << line.size();
  }
  for (const char c : line) {
    const auto unit = static_cast<unsigned char>(c);
    EXPECT_FALSE(unit < 0x20 || unit == 0x7F) << "control " << static_cast<int>(unit);
    if (unit < 0x20 || unit == 0x7F) break;
  }
  EXPECT_EQ(line.find("\xe2\x80\xa8"), std::string::npos);
  EXPECT_LT(line.size(), 4096u * 2);
}

}  // namespace test_agent

#endif  // TESTS_SUPPORT_PEER_TEXTS_H_
