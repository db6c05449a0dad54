// The emulation's own text conversion and its form of the paths it hands to
// the system.
#ifndef _WIN32

#include <string>

#include "gtest/gtest.h"
#include "platform/posix/system_path.h"
#include "platform/posix/utf16.h"

namespace {

using platform::Utf16String;

// The texts sit at the edges of the encoded lengths: U+07FF is the last character of two UTF-8
// bytes, U+0800 the first of three, U+FFFF the last that is one UTF-16 unit. U+10000 and U+10FFFF
// are the first and last surrogate pairs.
TEST(Utf16Test, WellFormedTextConvertsBothWays) {
  for (const char16_t* text :
       {u"", u"plain", u"\u00e9\u07ff\u0800\uffff", u"\U00010000\U0010FFFF"}) {
    SCOPED_TRACE(::testing::PrintToString(Utf16String(text)));
    std::string utf8;
    Utf16String back;
    ASSERT_TRUE(platform::ToUtf8(text, &utf8));
    ASSERT_TRUE(platform::ToUtf16(utf8.c_str(), &back));
    EXPECT_EQ(back, text);
  }
  // A round trip would also succeed if both directions shared a mistake, so the exact bytes are
  // compared once: C3 A9 for U+00E9 and F0 9F 98 80 for U+1F600.
  std::string utf8;
  ASSERT_TRUE(platform::ToUtf8(u"\u00e9\U0001F600", &utf8));
  EXPECT_EQ(utf8, "\xC3\xA9\xF0\x9F\x98\x80");
}

TEST(Utf16Test, LoneSurrogatesBecomeReplacementCharacters) {
  const char16_t high[] = {u'a', 0xD800, u'b', 0};
  const char16_t low[] = {0xDC00, 0};
  const char16_t reversed[] = {0xDC00, 0xD800, 0};
  // Each unpaired unit becomes EF BF BD, and the conversion still succeeds. A low surrogate before
  // a high one is two lone units, not a pair. The first expected literal is split because a "b"
  // right after \xBD would be read as another hex digit.
  const struct {
    const char16_t* text;
    const char* utf8;
  } cases[] = {
      {high,
       "a\xEF\xBF\xBD"
       "b"},
      {low, "\xEF\xBF\xBD"},
      {reversed, "\xEF\xBF\xBD\xEF\xBF\xBD"},
  };
  for (const auto& c : cases) {
    std::string utf8;
    ASSERT_TRUE(platform::ToUtf8(c.text, &utf8));
    EXPECT_EQ(utf8, c.utf8);
  }
}

// Replacement goes byte by byte: the four bytes F4 90 80 80 give four U+FFFD, not one. A lead byte
// without its continuation uses up only itself, so the "(" after C3 survives.
TEST(Utf16Test, BadUtf8BytesBecomeReplacementCharacters) {
  const struct {
    const char* utf8;
    const char16_t* text;
  } cases[] = {
      {"a\x80"
       "b",
       u"a\ufffdb"},
      {"\xC3", u"\ufffd"},
      {"\xC3(", u"\ufffd("},
      {"\xC0\xAF", u"\ufffd\ufffd"},                      // overlong
      {"\xED\xA0\x80", u"\ufffd\ufffd\ufffd"},            // an encoded surrogate
      {"\xF4\x90\x80\x80", u"\ufffd\ufffd\ufffd\ufffd"},  // beyond U+10FFFF
      {"\xFF", u"\ufffd"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(std::string(c.utf8)));
    Utf16String text;
    ASSERT_TRUE(platform::ToUtf16(c.utf8, &text));
    EXPECT_EQ(text, c.text);
  }
}

// Only the whole name NUL, in either case, is the device; "NUL.txt" stays an ordinary file.
// Relative paths stay relative and a trailing separator is kept.
TEST(SystemPathTest, BackslashesBecomeSlashesAndNulTheNullDevice) {
  const struct {
    const char16_t* path;
    const char* system;
  } cases[] = {
      {u"\\tmp\\dir\\file.txt", "/tmp/dir/file.txt"},
      {u"/tmp/dir\\sub/", "/tmp/dir/sub/"},
      {u"relative\\name", "relative/name"},
      {u"NUL", "/dev/null"},
      {u"nul", "/dev/null"},
      {u"NUL.txt", "NUL.txt"},
      {u"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.system);
    std::string system;
    ASSERT_TRUE(platform::SystemPath(c.path, &system));
    EXPECT_EQ(system, c.system);
  }
}

}  // namespace

#endif  // _WIN32
