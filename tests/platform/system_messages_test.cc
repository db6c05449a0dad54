/*
 * Checks how FormatMessageW reads system messages: the shape of the text, the result and last
 * error of a failing call, and, outside Windows, the exact English wording. Most tests go through
 * SystemText, which turns the filled buffer into a string; BufferIsNulTerminated calls the API
 * itself because it has to look at the unit past the returned length. Before a call that should
 * fail, the tests set the last error to kUnusedError, so the code read afterwards must come from
 * that call.
 */
#include <string>

#include "gtest/gtest.h"
#include "platform/win32.h"

namespace {

using Text = std::basic_string<WCHAR>;

// Differs from each error expected below, so a last error that was left untouched can't pass for a
// reported one.
constexpr DWORD kUnusedError = 0x1234;
constexpr DWORD kNeutralLanguage = MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT);
constexpr DWORD kBufferSize = 512;

// Codes the library can raise. Wine's message table lacks two more of them,
// 258 and 10060; the emulation's texts for those are checked further down.
constexpr DWORD kLibraryCodes[] = {0,   1,   2,   3,   5,   6,   8,   14,  15,  18,  53,  67,
                                   80,  87,  109, 112, 122, 123, 126, 127, 161, 183, 203, 206,
                                   231, 232, 233, 234, 267, 535, 536, 995, 996, 997, 1168};

// The text of `code` and FormatMessageW's result; the last error is left as
// the call set it.
DWORD SystemText(DWORD flags, DWORD code, DWORD language, Text* text, DWORD size = kBufferSize) {
  // Holds 513 units. A `size` above that would let the call write past the end.
  WCHAR buffer[kBufferSize + 1];
  DWORD length = FormatMessageW(flags, nullptr, code, language, buffer, size, nullptr);
  // A failed call returns 0, which makes the text empty without reading the uninitialised buffer.
  text->assign(buffer, length);
  return length;
}

TEST(FormatMessageTest, SystemTextsEndInALineBreak) {
  for (DWORD flags :
       {FORMAT_MESSAGE_FROM_SYSTEM, FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS}) {
    for (DWORD language : {DWORD{0}, kNeutralLanguage}) {
      for (DWORD code : kLibraryCodes) {
        SCOPED_TRACE(testing::Message()
                     << "flags " << flags << " language " << language << " code " << code);
        Text text;
        DWORD length = SystemText(flags, code, language, &text);
        // The checks below reach back to length - 3, so a shorter text must end the test here.
        ASSERT_GT(length, 2u) << "no text";
        // The returned length must not count the terminating NUL.
        EXPECT_EQ(text.find(WCHAR{0}), Text::npos);
        EXPECT_EQ(text.substr(length - 2), PLATFORM_WIDE("\r\n"));
        // Only one line break may end the text; one ending in "\n\r\n" fails here.
        EXPECT_NE(text[length - 3], WCHAR{'\n'});
      }
    }
  }
}

TEST(FormatMessageTest, BufferIsNulTerminated) {
  WCHAR buffer[kBufferSize];
  // Filled with a non-zero unit, so a NUL found later was written by the call.
  for (WCHAR& unit : buffer) unit = WCHAR{'x'};
  DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, ERROR_FILE_NOT_FOUND, 0,
                                buffer, kBufferSize, nullptr);
  ASSERT_GT(length, 0u);
  EXPECT_EQ(buffer[length], WCHAR{0});
}

TEST(FormatMessageTest, UnknownCodeHasNoText) {
  for (DWORD code : {DWORD{0x3FFF0000}, DWORD{0x7FFFFFFE}}) {
    SCOPED_TRACE(code);
    Text text;
    SetLastError(kUnusedError);
    EXPECT_EQ(SystemText(FORMAT_MESSAGE_FROM_SYSTEM, code, 0, &text), 0u);
    EXPECT_EQ(GetLastError(), ERROR_MR_MID_NOT_FOUND);
  }
}

TEST(FormatMessageTest, TooSmallABufferFails) {
  Text text;
  // The length is measured, not assumed. For "Access is denied.\r\n" it is 19, so sizes 1, 9 and
  // 19 must fail and 20 must succeed.
  DWORD length = SystemText(FORMAT_MESSAGE_FROM_SYSTEM, ERROR_ACCESS_DENIED, 0, &text);
  ASSERT_GT(length, 0u);
  // Exactly the length leaves no room for the terminating NUL.
  for (DWORD size : {DWORD{1}, length / 2, length}) {
    SCOPED_TRACE(size);
    SetLastError(kUnusedError);
    EXPECT_EQ(SystemText(FORMAT_MESSAGE_FROM_SYSTEM, ERROR_ACCESS_DENIED, 0, &text, size), 0u);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  }
  EXPECT_EQ(SystemText(FORMAT_MESSAGE_FROM_SYSTEM, ERROR_ACCESS_DENIED, 0, &text, length + 1),
            length);
}

TEST(FormatMessageTest, TextWithInsertsNeedsIgnoreInserts) {
  Text text;
  EXPECT_GT(SystemText(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       ERROR_MR_MID_NOT_FOUND, 0, &text),
            0u);
  EXPECT_NE(text.find(PLATFORM_WIDE("%1")), Text::npos);
  SetLastError(kUnusedError);
  // Without the ignore flag %1 has to be replaced, but SystemText passes no arguments, so the call
  // is refused.
  EXPECT_EQ(SystemText(FORMAT_MESSAGE_FROM_SYSTEM, ERROR_MR_MID_NOT_FOUND, 0, &text), 0u);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

#ifndef _WIN32
// Wine's texts are its own ("File not found."); these are those of English
// Windows.
TEST(FormatMessageTest, EmulationGivesTheWindowsTexts) {
  const struct {
    DWORD code;
    const char16_t* text;
  } cases[] = {
      {0, u"The operation completed successfully.\r\n"},
      {2, u"The system cannot find the file specified.\r\n"},
      {5, u"Access is denied.\r\n"},
      {109, u"The pipe has been ended.\r\n"},
      {183, u"Cannot create a file when that file already exists.\r\n"},
      {231, u"All pipe instances are busy.\r\n"},
      {258, u"The wait operation timed out.\r\n"},
      {10060,
       u"A connection attempt failed because the connected party did not properly respond after a "
       u"period of time, or established connection failed because connected host has failed to "
       u"respond.\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    Text text;
    // The result needs no check of its own: a failure leaves the text empty, and the comparison
    // fails.
    SystemText(FORMAT_MESSAGE_FROM_SYSTEM, c.code, kNeutralLanguage, &text);
    EXPECT_EQ(text, c.text);
  }
}
#endif

}  // namespace
