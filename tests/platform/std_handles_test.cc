#include <errno.h>
#include <stdio.h>

#include <string>

#include "gtest/gtest.h"
#include "platform/win32.h"
#include "support/std_error_file.h"
#include "wide_text.h"

namespace {

constexpr DWORD kUnusedError = 0x1234;

// Only makes up a name and creates nothing. The process id keeps test programs that run at the
// same time apart.
WideText TempFile(const char* name) {
  WCHAR path[MAX_PATH];
  DWORD length = GetTempPathW(MAX_PATH, path);
  return WideText(path, length) + Widen(name + std::to_string(GetCurrentProcessId()));
}

TEST(StdHandleTest, OnlyTheThreeStandardNumbersAreHandles) {
  for (DWORD number : {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE}) {
    SCOPED_TRACE(static_cast<int>(number));
    HANDLE handle = GetStdHandle(number);
    EXPECT_NE(handle, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetStdHandle(number), handle);
  }
  for (DWORD number : {static_cast<DWORD>(-13), DWORD{0}, DWORD{5}}) {
    SCOPED_TRACE(static_cast<int>(number));
    SetLastError(kUnusedError);
    EXPECT_EQ(GetStdHandle(number), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    SetLastError(kUnusedError);
    EXPECT_FALSE(SetStdHandle(number, GetStdHandle(STD_ERROR_HANDLE)));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  }
}

// As a host sends a program's diagnostics to a file: the standard handle is
// the file's until the original is put back, which then names the same
// stream as before.
TEST(StdHandleTest, SetStdHandlePutsAFileInPlaceUntilTheOriginalIsBack) {
  const HANDLE original = GetStdHandle(STD_ERROR_HANDLE);
  test_agent::StdErrorFile file;
  ASSERT_TRUE(file.IsRedirected()) << GetLastError();
  const HANDLE redirected = GetStdHandle(STD_ERROR_HANDLE);
  EXPECT_EQ(redirected, file.File());
  EXPECT_EQ(GetStdHandle(STD_ERROR_HANDLE), redirected);
  EXPECT_EQ(GetFileType(redirected), static_cast<DWORD>(FILE_TYPE_DISK));
  DWORD count = 0;
  EXPECT_TRUE(WriteFile(redirected, "to the file", 11, &count, nullptr)) << GetLastError();
  EXPECT_EQ(count, 11u);
  file.Restore();
  EXPECT_EQ(GetStdHandle(STD_ERROR_HANDLE), original);
  EXPECT_EQ(file.Contents(), "to the file");
}

TEST(StdHandleTest, BadHandlesFailTheFileCalls) {
  // A live handle of the wrong kind, next to a null and an unknown one: being open is not enough
  // for the file calls.
  HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  char byte = 0;
  DWORD count = 0;
  for (HANDLE bad : {HANDLE{nullptr}, event, reinterpret_cast<HANDLE>(uintptr_t{0x12340})}) {
    SCOPED_TRACE(bad);
    SetLastError(kUnusedError);
    EXPECT_FALSE(WriteFile(bad, &byte, 1, &count, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    SetLastError(kUnusedError);
    EXPECT_FALSE(ReadFile(bad, &byte, 1, &count, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    SetLastError(kUnusedError);
    EXPECT_EQ(SetFilePointer(bad, 0, nullptr, FILE_END), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  }
  CloseHandle(event);
}

// Standard input reopened on a file of its own, which the standard handle
// then reaches; afterwards the null device.
class ReopenedStdinTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = TempFile("rz_platform_stdin_");
    // "w+" empties or creates the file and allows both reading and writing, which the tests need
    // on the one handle.
    ASSERT_NE(_wfreopen(path_.c_str(), PLATFORM_WIDE("w+"), stdin), nullptr);
    handle_ = GetStdHandle(STD_INPUT_HANDLE);
    ASSERT_NE(handle_, nullptr);
    ASSERT_NE(handle_, INVALID_HANDLE_VALUE);
  }
  void TearDown() override {
    // Reopening closes the file first, since Windows does not remove one that is open, and leaves
    // later tests a usable stdin.
    _wfreopen(PLATFORM_WIDE("NUL"), PLATFORM_WIDE("r"), stdin);
    std::string narrow(path_.begin(), path_.end());
    remove(narrow.c_str());
  }

  // Makes a single call for at most 64 bytes, which is more than any text written here. At the end
  // of the file the call still succeeds, with a count of 0.
  std::string ReadAll() {
    char buffer[64];
    DWORD count = 0;
    EXPECT_TRUE(ReadFile(handle_, buffer, sizeof(buffer), &count, nullptr));
    return std::string(buffer, count);
  }

  WideText path_;
  HANDLE handle_ = nullptr;
};

// All calls share one file position. Five bytes are written; from 1 the rest is "ello" and the
// position is 5, two back is 3, and from there "lo" is read. Seeking to the end returns the size
// 5, so "!" is appended as the sixth byte.
TEST_F(ReopenedStdinTest, WritesSeeksAndReads) {
  DWORD count = 0;
  EXPECT_TRUE(WriteFile(handle_, "hello", 5, &count, nullptr));
  EXPECT_EQ(count, 5u);
  EXPECT_TRUE(WriteFile(handle_, "", 0, &count, nullptr));
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(SetFilePointer(handle_, 1, nullptr, FILE_BEGIN), 1u);
  EXPECT_EQ(ReadAll(), "ello");
  EXPECT_EQ(ReadAll(), "") << "at the end";
  EXPECT_EQ(SetFilePointer(handle_, -2, nullptr, FILE_CURRENT), 3u);
  EXPECT_EQ(ReadAll(), "lo");
  EXPECT_EQ(SetFilePointer(handle_, 0, nullptr, FILE_BEGIN), 0u);
  EXPECT_EQ(SetFilePointer(handle_, 0, nullptr, FILE_END), 5u);
  EXPECT_TRUE(WriteFile(handle_, "!", 1, &count, nullptr));
  // With a pointer for the high half the distance has 64 bits, and the upper part of the new
  // position comes back through it.
  LONG high = 0;
  EXPECT_EQ(SetFilePointer(handle_, 0, &high, FILE_BEGIN), 0u);
  EXPECT_EQ(high, 0);
  EXPECT_EQ(ReadAll(), "hello!");
}

// The file is new and a failed seek does not move, so the position is still 0 and one step back
// from it is negative too. The method 3 is one past FILE_END.
TEST_F(ReopenedStdinTest, BadSeeksFail) {
  const struct {
    LONG distance;
    DWORD method;
    DWORD error;
  } cases[] = {
      {-1, FILE_BEGIN, ERROR_NEGATIVE_SEEK},
      {-1, FILE_CURRENT, ERROR_NEGATIVE_SEEK},
      {0, 3, ERROR_INVALID_PARAMETER},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.distance << " from " << c.method);
    SetLastError(kUnusedError);
    EXPECT_EQ(SetFilePointer(handle_, c.distance, nullptr, c.method), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(GetLastError(), c.error);
  }
}

// How a program tells a terminal (or the null device) from a file or pipe.
TEST_F(ReopenedStdinTest, AFileIsOfTheDiskTypeTheNullDeviceOfTheCharacterType) {
  EXPECT_EQ(GetFileType(handle_), static_cast<DWORD>(FILE_TYPE_DISK));
  ASSERT_NE(_wfreopen(PLATFORM_WIDE("NUL"), PLATFORM_WIDE("r"), stdin), nullptr);
  // Fetched anew, because handle_ was taken for the file that has just been closed.
  EXPECT_EQ(GetFileType(GetStdHandle(STD_INPUT_HANDLE)), static_cast<DWORD>(FILE_TYPE_CHAR));
}

TEST_F(ReopenedStdinTest, NullDeviceReadsNothing) {
  ASSERT_NE(_wfreopen(PLATFORM_WIDE("NUL"), PLATFORM_WIDE("r"), stdin), nullptr);
  HANDLE handle = GetStdHandle(STD_INPUT_HANDLE);
  char buffer[8];
  // Starts at 1, so that the 0 must have been written by the call.
  DWORD count = 1;
  EXPECT_TRUE(ReadFile(handle, buffer, sizeof(buffer), &count, nullptr));
  EXPECT_EQ(count, 0u);
}

TEST(ReopenTest, MissingFolderFailsWithErrno) {
  // TempFile has created nothing, so the folder in this path does not exist.
  WideText path = TempFile("rz_platform_missing_") + PLATFORM_WIDE("\\file");
  errno = 0;
  EXPECT_EQ(_wfreopen(path.c_str(), PLATFORM_WIDE("w"), stdin), nullptr);
  EXPECT_EQ(errno, ENOENT);
  // The failed attempt has already closed the old stream, so stdin is put on the null device again
  // for later tests.
  EXPECT_NE(_wfreopen(PLATFORM_WIDE("NUL"), PLATFORM_WIDE("r"), stdin), nullptr);
}

}  // namespace
