// The command line the emulation builds of the process's real arguments.
#ifndef _WIN32

#include <vector>

#include "gtest/gtest.h"
#include "platform/posix/command_line.h"
#include "platform/win32.h"

namespace {

using platform::Utf16String;

// Joining and splitting must be inverses: CommandLineToArgvW of the joined line has to give back
// the list, empty arguments and quotes included.
TEST(JoinCommandLineTest, SplitsBackIntoTheSameArguments) {
  // The program name comes first in each list because CommandLineToArgvW reads the first argument
  // by simpler rules, without backslash escapes. An argument such as "trailing blank\" needs
  // quotes, so its last backslash has to be doubled or it would escape the closing quote.
  const std::vector<Utf16String> cases[] = {
      {u"/usr/bin/prog"},
      {u"/opt/my prog/bin", u"plain", u"with blank", u"tab\there"},
      {u"prog", u"", u"q\"uote", u"\"", u"\\\"", u"\"both\" ends\""},
      {u"prog", u"trailing\\", u"trailing blank\\", u"a\\\\b", u"\\\\", u"\\ \\"},
      {u"prog", u"\u00e9\u4e2d\U0001F600"},
  };
  for (const std::vector<Utf16String>& arguments : cases) {
    Utf16String line = platform::JoinCommandLine(arguments);
    SCOPED_TRACE(testing::Message()
                 << "line of " << arguments.size() << ": " << ::testing::PrintToString(line));
    int count = 0;
    LPWSTR* split = CommandLineToArgvW(line.c_str(), &count);
    ASSERT_NE(split, nullptr);
    EXPECT_EQ(std::vector<Utf16String>(split, split + count), arguments);
    LocalFree(split);
  }
}

TEST(JoinCommandLineTest, QuotesOnlyWhatNeedsIt) {
  EXPECT_EQ(platform::JoinCommandLine({u"/bin/prog", u"a", u"b c", u"q\"x", u"", u"d\\"}),
            u"\"/bin/prog\" a \"b c\" q\\\"x \"\" d\\");
}

}  // namespace

#endif  // _WIN32
