/*
 * Checks the calls for the temporary and the current directory: what they return for buffers of
 * various sizes, how a path is resolved and which error a failed change leaves. The current
 * directory belongs to the whole process, so the fixture saves it and works in a folder tree of
 * its own.
 */
#include <filesystem>
#include <fstream>
#include <string>

#include "gtest/gtest.h"
#include "platform/win32.h"
#include "wide_text.h"

namespace {

// Preset as the last error: calls that merely report a size must leave it alone, failing ones must
// replace it.
constexpr DWORD kUnusedError = 0x1234;

WideText TempPath() {
  WCHAR path[MAX_PATH];
  DWORD length = GetTempPathW(MAX_PATH, path);
  EXPECT_GT(length, 0u);
  return WideText(path, length);
}

WideText CurrentDirectory() {
  WCHAR path[1024];
  DWORD length = GetCurrentDirectoryW(1024, path);
  EXPECT_GT(length, 0u);
  // A result of 1024 or more is the size needed, not a text length, so it gives an empty string
  // instead of a read past the buffer.
  return WideText(path, length < 1024 ? length : 0);
}

TEST(TempPathTest, EndsInASeparator) {
  WideText path = TempPath();
  ASSERT_FALSE(path.empty());
  EXPECT_TRUE(path.back() == '\\' || path.back() == '/');
}

// Too small a buffer gives the size needed and holds an empty string.
TEST(TempPathTest, SizeDecidesBetweenSizeAndPath) {
  const WideText path = TempPath();
  const DWORD length = static_cast<DWORD>(path.size());
  // A buffer of exactly length characters is one short, as the NUL needs room too: a path of 5
  // characters asks for 6.
  for (DWORD size : {DWORD{1}, length}) {
    SCOPED_TRACE(size);
    WCHAR buffer[MAX_PATH] = PLATFORM_WIDE("untouched");
    SetLastError(kUnusedError);
    EXPECT_EQ(GetTempPathW(size, buffer), length + 1);
    EXPECT_EQ(GetLastError(), kUnusedError);
    EXPECT_EQ(buffer[0], 0);
  }
  EXPECT_EQ(GetTempPathW(0, nullptr), length + 1);
  WCHAR buffer[MAX_PATH];
  EXPECT_EQ(GetTempPathW(length + 1, buffer), length);
  EXPECT_EQ(WideText(buffer), path);
}

// A folder of its own under the temporary folder, holding a folder "inner"
// and a file "file"; the current directory is restored at the end.
class CurrentDirectoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = CurrentDirectory();
    // The process id keeps test runs going on at the same time apart.
    base_ = TempPath() + Widen("rz_platform_directories_" + std::to_string(GetCurrentProcessId()));
    std::filesystem::create_directories(std::filesystem::path(base_) / "inner");
    // The unnamed stream closes at the end of the statement, so the file is complete before the
    // test body runs.
    std::ofstream(std::filesystem::path(base_) / "file") << "x";
  }
  void TearDown() override {
    // Must come before the removal, because Windows won't delete a directory that is some
    // process's current one.
    SetCurrentDirectoryW(saved_.c_str());
    std::filesystem::remove_all(std::filesystem::path(base_));
  }

  WideText saved_;
  WideText base_;
};

TEST_F(CurrentDirectoryTest, SizeDecidesBetweenSizeAndPath) {
  const WideText path = CurrentDirectory();
  const DWORD length = static_cast<DWORD>(path.size());
  for (DWORD size : {DWORD{0}, DWORD{1}, length}) {
    SCOPED_TRACE(size);
    WCHAR buffer[1024] = PLATFORM_WIDE("untouched");
    SetLastError(kUnusedError);
    EXPECT_EQ(GetCurrentDirectoryW(size, buffer), length + 1);
    EXPECT_EQ(GetLastError(), kUnusedError);
    // Unlike GetTempPathW, this call doesn't touch a buffer that is too small.
    EXPECT_EQ(WideText(buffer), PLATFORM_WIDE("untouched"));
  }
}

TEST_F(CurrentDirectoryTest, BackslashesSeparateAndDotsClimb) {
  ASSERT_TRUE(SetCurrentDirectoryW((base_ + PLATFORM_WIDE("\\inner\\")).c_str()));
  WideText inner = CurrentDirectory();
  ASSERT_GT(inner.size(), 6u);
  EXPECT_EQ(inner.substr(inner.size() - 5), PLATFORM_WIDE("inner"));
  ASSERT_TRUE(SetCurrentDirectoryW(PLATFORM_WIDE("..")));
  // The name "inner" and the separator before it make 6 characters; without them the parent
  // remains.
  EXPECT_EQ(CurrentDirectory(), inner.substr(0, inner.size() - 6));
}

TEST_F(CurrentDirectoryTest, DirectoriesThatCannotBeEnteredFail) {
  const struct {
    const char* path;
    DWORD error;
  } cases[] = {
      {"\\missing", ERROR_FILE_NOT_FOUND},
      {"\\missing\\deeper", ERROR_PATH_NOT_FOUND},
      {"\\file", ERROR_DIRECTORY},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    SetLastError(kUnusedError);
    EXPECT_FALSE(SetCurrentDirectoryW((base_ + Widen(c.path)).c_str()));
    EXPECT_EQ(GetLastError(), c.error);
  }
  SetLastError(kUnusedError);
  EXPECT_FALSE(SetCurrentDirectoryW(PLATFORM_WIDE("")));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_NAME);
  // None of the failed changes may have moved the process.
  EXPECT_EQ(CurrentDirectory(), saved_);
}

}  // namespace
