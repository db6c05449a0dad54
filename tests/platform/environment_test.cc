/*
 * Checks how environment variables are set, read, removed and listed. The environment belongs to
 * the whole process, so a variable left by one test would show up in the next; the fixture
 * therefore clears the shared one on both sides of each test. Value reads that variable back,
 * while Block copies the full list of entries for searching.
 */
#include <algorithm>
#include <vector>

#include "gtest/gtest.h"
#include "platform/win32.h"
#include "wide_text.h"

namespace {

// Preset as the last error, to tell calls that leave it alone from those that write one.
constexpr DWORD kUnusedError = 0x1234;
const WCHAR kName[] = PLATFORM_WIDE("RZ_PLATFORM_TEST_VARIABLE");

// Removes the test's variable before and after.
class EnvironmentTest : public ::testing::Test {
 protected:
  void SetUp() override { SetEnvironmentVariableW(kName, nullptr); }
  void TearDown() override { SetEnvironmentVariableW(kName, nullptr); }

  static WideText Value() {
    WCHAR buffer[64];
    DWORD length = GetEnvironmentVariableW(kName, buffer, 64);
    // A result of 64 or more would be the size needed, with no value in the buffer to copy.
    return WideText(buffer, length < 64 ? length : 0);
  }

  // The entries of the environment block, up to the empty one.
  static std::vector<WideText> Block() {
    std::vector<WideText> entries;
    WCHAR* block = GetEnvironmentStringsW();
    EXPECT_NE(block, nullptr);
    for (const WCHAR* entry = block; *entry != 0;) {
      entries.emplace_back(entry);
      // Steps over the text and its NUL: an entry A=1 has 3 characters, so the next one begins 4
      // further on.
      entry += entries.back().size() + 1;
    }
    // The entries are copies, so the block can go before they are returned.
    FreeEnvironmentStringsW(block);
    return entries;
  }
};

TEST_F(EnvironmentTest, UndefinedVariableIsNotFound) {
  WCHAR buffer[8];
  for (DWORD size : {DWORD{0}, DWORD{8}}) {
    SCOPED_TRACE(size);
    SetLastError(kUnusedError);
    // Size 0 with no buffer is how a caller asks for the size; an undefined variable must fail
    // then too.
    EXPECT_EQ(GetEnvironmentVariableW(kName, size == 0 ? nullptr : buffer, size), 0u);
    EXPECT_EQ(GetLastError(), ERROR_ENVVAR_NOT_FOUND);
  }
}

// Too small a buffer gives the size needed, the NUL included, and is left
// alone; a big enough one gets the value and its length, the NUL left out.
TEST_F(EnvironmentTest, BufferSizeDecidesBetweenSizeAndValue) {
  const struct {
    const WCHAR* value;
    DWORD size;
    DWORD result;
    const WCHAR* buffer;
  } cases[] = {
      {PLATFORM_WIDE("abc"), 0, 4, PLATFORM_WIDE("#######")},
      {PLATFORM_WIDE("abc"), 3, 4, PLATFORM_WIDE("#######")},
      {PLATFORM_WIDE("abc"), 4, 3, PLATFORM_WIDE("abc")},
      {PLATFORM_WIDE("abc"), 8, 3, PLATFORM_WIDE("abc")},
      {PLATFORM_WIDE(""), 0, 1, PLATFORM_WIDE("#######")},
      {PLATFORM_WIDE(""), 1, 0, PLATFORM_WIDE("")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "value length " << WideText(c.value).size() << " size " << c.size);
    ASSERT_TRUE(SetEnvironmentVariableW(kName, c.value));
    // Filled anew for each case, so that a write by the call shows and nothing carries over.
    WCHAR buffer[8] = PLATFORM_WIDE("#######");
    SetLastError(kUnusedError);
    EXPECT_EQ(GetEnvironmentVariableW(kName, buffer, c.size), c.result);
    EXPECT_EQ(WideText(buffer), c.buffer);
    // An empty value read into a big enough buffer gives 0, just as an undefined variable does;
    // the unchanged last error tells them apart.
    EXPECT_EQ(GetLastError(), kUnusedError);
  }
}

TEST_F(EnvironmentTest, ValuesKeepEveryCharacter) {
  // Covers an equals sign, which is barred from names but not from values, a blank, and characters
  // beyond ASCII, the last of which takes two units where WCHAR has 16 bits.
  for (const WCHAR* value : {PLATFORM_WIDE("a=b"), PLATFORM_WIDE("with blank"),
                             PLATFORM_WIDE("\u00e9\u4e2d\U0001F600")}) {
    ASSERT_TRUE(SetEnvironmentVariableW(kName, value));
    EXPECT_EQ(Value(), value);
  }
}

TEST_F(EnvironmentTest, NullValueRemovesTheVariable) {
  ASSERT_TRUE(SetEnvironmentVariableW(kName, PLATFORM_WIDE("x")));
  // The second round removes a variable that is already gone, which must succeed as well.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    SetLastError(kUnusedError);
    EXPECT_TRUE(SetEnvironmentVariableW(kName, nullptr));
    EXPECT_EQ(GetLastError(), kUnusedError);
    EXPECT_EQ(GetEnvironmentVariableW(kName, nullptr, 0), 0u);
    EXPECT_EQ(GetLastError(), ERROR_ENVVAR_NOT_FOUND);
  }
}

TEST_F(EnvironmentTest, BadNamesAreRejected) {
  // An equals sign ends the name in a block entry, so a name can't contain one.
  for (const WCHAR* name : {PLATFORM_WIDE(""), PLATFORM_WIDE("A=B")}) {
    SetLastError(kUnusedError);
    EXPECT_FALSE(SetEnvironmentVariableW(name, PLATFORM_WIDE("x")));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  }
  SetLastError(kUnusedError);
  EXPECT_EQ(GetEnvironmentVariableW(PLATFORM_WIDE(""), nullptr, 0), 0u);
  // Reading an empty name counts as not found, whereas setting it is an invalid parameter.
  EXPECT_EQ(GetLastError(), ERROR_ENVVAR_NOT_FOUND);
}

TEST_F(EnvironmentTest, BlockHoldsEachVariableAsOneEntry) {
  // Only the first equals sign divides name from value; the second belongs to the value.
  const WideText entry = WideText(kName) + PLATFORM_WIDE("=a=b");
  ASSERT_TRUE(SetEnvironmentVariableW(kName, PLATFORM_WIDE("a=b")));
  std::vector<WideText> entries = Block();
  EXPECT_EQ(std::count(entries.begin(), entries.end(), entry), 1);
  SetEnvironmentVariableW(kName, nullptr);
  // Fetched again, because the earlier entries are a copy that doesn't follow the removal.
  entries = Block();
  EXPECT_EQ(std::count(entries.begin(), entries.end(), entry), 0);
}

}  // namespace
