/*
 * Checks how CommandLineToArgvW splits a line, and that the line from GetCommandLineW splits into
 * the arguments the test program was started with. Split makes the call, checks the returned block
 * and copies it, so the tests can compare plain vectors.
 */
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "platform/win32.h"
#include "wide_text.h"

namespace {

// Set as the last error before a call, so that the value read afterwards shows whether the call
// wrote its own.
constexpr DWORD kUnusedError = 0x1234;

// The arguments CommandLineToArgvW finds, the block checked on the way.
std::vector<WideText> Split(const WCHAR* line) {
  int count = -1;
  LPWSTR* arguments = CommandLineToArgvW(line, &count);
  EXPECT_NE(arguments, nullptr);
  if (arguments == nullptr) return {};
  // Copies the strings before the block is freed, since the pointers lead into it.
  std::vector<WideText> result(arguments, arguments + count);
  EXPECT_EQ(arguments[count], nullptr);
  // One LocalFree releases the pointer array and the strings together; null means it succeeded.
  EXPECT_EQ(LocalFree(arguments), nullptr);
  return result;
}

std::vector<WideText> Texts(std::initializer_list<const char*> texts) {
  std::vector<WideText> result;
  for (const char* text : texts) result.push_back(Widen(text));
  return result;
}

// Backslashes are special only before a quote: in a\\\"b the first two give one backslash and the
// third makes the quote literal, while in a\\"b c" the pair gives one backslash and the quote
// opens a quoted part.
TEST(CommandLineToArgvTest, SplitsByTheWindowsRules) {
  const struct {
    const char* line;
    std::initializer_list<const char*> arguments;
  } cases[] = {
      {"prog a b", {"prog", "a", "b"}},
      {"prog\ta\tb", {"prog", "a", "b"}},
      {"prog   a   ", {"prog", "a"}},
      {"\"C:\\my prog\" a", {"C:\\my prog", "a"}},
      {"prog \"a b\" c", {"prog", "a b", "c"}},
      {"prog a\\b", {"prog", "a\\b"}},
      {"prog a\\\\\\\"b", {"prog", "a\\\"b"}},
      {"prog a\\\\\"b c\"", {"prog", "a\\b c"}},
      {"prog a\\\\\\\\\"b\"", {"prog", "a\\\\b"}},
      {"prog \"a\\\\\"", {"prog", "a\\"}},
      {"prog \"a", {"prog", "a"}},
      {"prog \"a\"b", {"prog", "ab"}},
      {"prog \"\"", {"prog", ""}},
      {"prog a\"\"b", {"prog", "ab"}},
      {"prog \"a\"\"b\"", {"prog", "a\"b"}},
      {"prog \"\"\"", {"prog", "\""}},
      {"prog \"\"\"\"", {"prog", "\""}},
      {"prog \"\"\"\"\"\"", {"prog", "\"\""}},
      // The program runs to its closing quote or to a blank, unescaped.
      {"\"pro\\\"g\" a", {"pro\\", "g a"}},
      {"pro\"g a\" b", {"pro\"g", "a b"}},
      {"prog\"x\" a", {"prog\"x\"", "a"}},
      {"\"prog", {"prog"}},
      {"\"\" a", {"", "a"}},
      {"  prog a", {"", "prog", "a"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(Split(Widen(c.line).c_str()), Texts(c.arguments));
  }
}

TEST(CommandLineToArgvTest, EmptyLineStandsForTheExecutable) {
  WCHAR executable[MAX_PATH];
  // A null module asks for the path of the running executable, the single argument expected for an
  // empty line.
  DWORD length = GetModuleFileNameW(nullptr, executable, MAX_PATH);
  ASSERT_GT(length, 0u);
  EXPECT_EQ(Split(PLATFORM_WIDE("")), std::vector<WideText>{WideText(executable, length)});
}

TEST(CommandLineToArgvTest, CountIsRequired) {
  SetLastError(kUnusedError);
  EXPECT_EQ(CommandLineToArgvW(PLATFORM_WIDE("prog a"), nullptr), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST(GetCommandLineTest, SplitsIntoTheProgramsArguments) {
  std::vector<WideText> expected;
  // GetArgvs holds the arguments from before GoogleTest took out its own flags, so they match the
  // full command line.
  for (const std::string& argument : testing::internal::GetArgvs()) {
    expected.push_back(Widen(argument));
  }
  EXPECT_EQ(Split(GetCommandLineW()), expected);
  // Compares pointers, not text: repeated calls must return the same buffer.
  EXPECT_EQ(GetCommandLineW(), GetCommandLineW());
}

}  // namespace
