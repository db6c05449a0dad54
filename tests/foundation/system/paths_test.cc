#include "foundation/system/paths.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/base/autorelease_pool.h"
#include "foundation/data/int_value.h"
#include "foundation/data/list_factory.h"
#include "foundation/data/literal.h"
#include "foundation/data/string_factory.h"
#include "foundation/system/win32_calls.h"
#include "platform/win32.h"
#include "system_test_util.h"

namespace rzfoundation {
namespace system {
namespace {

data::IRZString* Text(const char* text) { return data::StringWithUTF8(text); }

std::string Utf8(const data::IRZString* string) { return string->GetUTF8(); }

// The list of the arguments, autoreleased.
data::IRZList* ListOf(const std::vector<const char*>& arguments) {
  std::vector<IRZType*> items;
  for (const char* argument : arguments) items.push_back(Text(argument));
  return data::ListWithItems(static_cast<std::int32_t>(items.size()), items.data());
}

// The arguments the system finds after the program in "prog <parameters>".
std::vector<std::string> SplitAfterProgram(const data::IRZString* parameters) {
  data::IRZMutableString* line = data::MutableCopy(Text("prog "));
  line->Append(parameters);
  int count = 0;
  UniChar** split = win32::CommandLineToArgvW(line->GetUTF16(), &count);
  std::vector<std::string> arguments;
  for (int i = 1; i < count; ++i) arguments.push_back(Utf8(data::StringWithUTF16(split[i])));
  LocalFree(split);
  return arguments;
}

class PathsTest : public ::testing::Test {
 private:
  base::AutoReleaseScope pool_;
};

TEST_F(PathsTest, CombineJoinsWithBackslashesOnly) {
  // Forward slashes come out as backslashes, a "..\\" step is resolved away, and a rooted name
  // keeps only the drive of the directory: "C:\\dir" with "\\rooted.txt" gives "C:\\rooted.txt".
  const struct {
    const char* directory;
    const char* name;
    const char* path;
  } cases[] = {
      {"C:\\dir", "file.txt", "C:\\dir\\file.txt"},
      {"C:\\dir\\", "file.txt", "C:\\dir\\file.txt"},
      {"C:/apps/tool/", "sub/file.txt", "C:\\apps\\tool\\sub\\file.txt"},
      {"C:\\dir/inner", "file.txt", "C:\\dir\\inner\\file.txt"},
      {"/home/user/", "config", "\\home\\user\\config"},
      {"C:\\dir\\sub", "..\\file.txt", "C:\\dir\\file.txt"},
      {"C:\\dir", "\\rooted.txt", "C:\\rooted.txt"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Utf8(PathCombine(Text(c.directory), Text(c.name))), c.path)
        << c.directory << " + " << c.name;
  }
}

TEST_F(PathsTest, CombineRefusesNullsAndPathsTooLong) {
  EXPECT_THROW(PathCombine(nullptr, Text("name")), base::RZNullPtr);
  EXPECT_THROW(PathCombine(Text("dir"), nullptr), base::RZNullPtr);
  // With 300 characters the name alone exceeds the 260 that a Windows path buffer holds.
  const std::string longName(300, 'n');
  const Raised raised = Catch([&] { PathCombine(Text("C:/dir/"), Text(longName.c_str())); });
  EXPECT_EQ(raised.className, "rzfoundation::base::RZException");
  // The directory went in as "C:/dir/", so the message shows it after its slashes were replaced.
  EXPECT_EQ(raised.message, "PathCombine('C:\\dir\\, " + longName + "') failed");
}

TEST_F(PathsTest, FileNameIsTheLastComponent) {
  const struct {
    const char* path;
    const char* name;
  } cases[] = {
      {"C:\\dir\\file.txt", "file.txt"},
      {"C:\\dir\\folder\\", "folder"},
      {"C:\\dir/file.txt", "file.txt"},
      {"file.txt", "file.txt"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(Utf8(PathFileName(Text(c.path))), c.name) << c.path;
  EXPECT_THROW(PathFileName(nullptr), base::RZNullPtr);
}

TEST_F(PathsTest, SlashesAreNormalizedOnlyAtEitherEnd) {
  const struct {
    const char* path;
    const char* normalized;
    // Tells whether the input object itself must come back, not merely an equal string.
    bool same;
  } cases[] = {
      {"/a/b", "\\a\\b", false},
      {"a/b/", "a\\b\\", false},
      {"a/b", "a/b", true},
      {"\\a\\b", "\\a\\b", true},
      {"", "", true},
      {"/", "\\", false},
  };
  // A slash at either end causes the inner ones to be replaced too: "a/b/" becomes "a\\b\\", while
  // "a/b" is returned untouched.
  for (const auto& c : cases) {
    const data::IRZString* path = Text(c.path);
    const data::IRZString* normalized = NormalizeSlashes(path);
    EXPECT_EQ(Utf8(normalized), c.normalized) << c.path;
    EXPECT_EQ(normalized == path, c.same) << c.path;
  }
}

TEST_F(PathsTest, ArgumentsAreQuotedForTheCommandLine) {
  const struct {
    std::vector<const char*> arguments;
    const char* commandLine;
  } cases[] = {
      {{"-x", "a\"b"}, "\"-x\" \"a\\\"b\""},
      {{"C:\\dir\\"}, "\"C:\\dir\\\\\""},
      {{"a\\b", "two words"}, "\"a\\b\" \"two words\""},
      {{""}, "\"\""},
      {{}, ""},
      // A run of backslashes before a quote, or before the closing one, is
      // doubled; the quote gets one more.
      {{"a\\\"b"}, "\"a\\\\\\\"b\""},
      {{"t\\\\"}, "\"t\\\\\\\\\""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Utf8(JoinQuotedArguments(ListOf(c.arguments))), c.commandLine);
  }
}

TEST_F(PathsTest, TheSystemSplitsTheQuotedArgumentsBackIntoThemselves) {
  const std::vector<const char*> cases[] = {
      {"q\"uote", "\"", "\"\"", "\"both\" ends\""},
      {"\\\"", "a\\\"b", "a\\\\\"b", "a\\\\\\\"b", "\\\\\\\"\\\\\""},
      {"t\\", "t\\\\", "t\\\\\\", "\\", "\\\\", "q\"\\"},
      {"a\\b", "\\\\server\\share\\x", "a\\\\ b"},
      {"two words", "tab\there", " lead", "trail ", " ", "\t"},
      {"", "x", ""},
      {""},
      {},
      {"\u00e9\u4e2d\U0001F600\\\""},
      // A launch argument that must not turn into options of its own.
      {"mode\\\" --log-file=/any/path --verbose \\\""},
  };
  for (const std::vector<const char*>& arguments : cases) {
    const data::IRZString* line = JoinQuotedArguments(ListOf(arguments));
    SCOPED_TRACE(Utf8(line));
    EXPECT_EQ(SplitAfterProgram(line),
              std::vector<std::string>(arguments.begin(), arguments.end()));
  }
}

TEST_F(PathsTest, QuotedArgumentIsAppendedToWhatIsThere) {
  data::IRZMutableString* commandLine = data::MutableCopy(Text("tool "));
  // No separator is added here: the one space in the result is the one "tool " already ended with.
  AppendQuotedArgument(commandLine, Text("x\\"));
  EXPECT_EQ(Utf8(commandLine), "tool \"x\\\\\"");
  EXPECT_THROW(AppendQuotedArgument(commandLine, nullptr), base::RZNullPtr);
}

TEST_F(PathsTest, JoiningSomethingThatIsNotAStringIsABadCast) {
  // The first item is a valid string, so the cast fails only at the second.
  IRZType* items[] = {Text("ok"), data::Int::CreateAutoreleased(3)};
  const Raised raised = Catch([&] { JoinQuotedArguments(data::ListWithItems(2, items)); });
  EXPECT_EQ(raised.className, "rzfoundation::base::RZBadCast");
  EXPECT_THROW(JoinQuotedArguments(nullptr), base::RZNullPtr);
}

}  // namespace
}  // namespace system
}  // namespace rzfoundation
