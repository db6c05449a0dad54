/*
 * Checks what a process can ask about itself: its id and pseudo handle, the path of its executable
 * and the name of its user, along with closing handles that name nothing. The failure cases set
 * the last error to an unrelated value first, so the error found afterwards must come from the
 * call. Path and name are first read into ample buffers, and the results then serve to work out
 * sizes that just fit or just fail.
 */
#include <unistd.h>

#include "gtest/gtest.h"
#include "platform/win32.h"
#include "wide_text.h"

namespace {

constexpr DWORD kUnusedError = 0x1234;

TEST(ProcessTest, CurrentProcessIdIsTheRuntimesProcessId) {
  EXPECT_EQ(GetCurrentProcessId(), static_cast<DWORD>(getpid()));
}

TEST(ProcessTest, CurrentProcessIsThePseudoHandle) {
  // The pseudo handle is the constant -1 and not an open object, yet closing it reports success.
  EXPECT_EQ(GetCurrentProcess(), reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1)));
  EXPECT_TRUE(CloseHandle(GetCurrentProcess()));
}

// With the low bits dropped, 3 names the null handle, as 0 does.
TEST(CloseHandleTest, UnknownHandlesAreInvalid) {
  // The two low bits of a handle are ignored, so 0x12343 names 0x12340.
  for (uintptr_t value : {uintptr_t{0}, uintptr_t{3}, uintptr_t{0x12340}, uintptr_t{0x12343}}) {
    SCOPED_TRACE(value);
    SetLastError(kUnusedError);
    EXPECT_FALSE(CloseHandle(reinterpret_cast<HANDLE>(value)));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  }
}

// Holds the full path as the reference for the tests with smaller buffers. A fatal failure in
// SetUp keeps the test body from running.
class ModuleFileNameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    length_ = GetModuleFileNameW(nullptr, path_, MAX_PATH);
    ASSERT_GT(length_, 0u);
    // A result equal to the buffer size would mean a cut path, so the length must be strictly
    // below it.
    ASSERT_LT(length_, DWORD{MAX_PATH});
  }

  WCHAR path_[MAX_PATH];
  DWORD length_ = 0;
};

TEST_F(ModuleFileNameTest, NullModuleIsTheExecutable) {
  EXPECT_EQ(path_[length_], 0);
  EXPECT_NE(WideText(path_).find(PLATFORM_WIDE("platform_tests")), WideText::npos);
  WCHAR exact[MAX_PATH];
  // length_ + 1 is the smallest size that holds the path and its NUL.
  EXPECT_EQ(GetModuleFileNameW(nullptr, exact, length_ + 1), length_);
  EXPECT_EQ(WideText(exact), WideText(path_));
}

// Windows ends the cut path with a NUL, Wine with the next character; only
// the part before that is checked.
TEST_F(ModuleFileNameTest, TooSmallABufferGetsThePathCut) {
  // length_ is the largest size that is still too small: the path fits but its NUL does not. A cut
  // call returns the buffer size, not the length of the path.
  for (DWORD size : {DWORD{1}, DWORD{5}, length_}) {
    SCOPED_TRACE(size);
    WCHAR cut[MAX_PATH];
    SetLastError(kUnusedError);
    EXPECT_EQ(GetModuleFileNameW(nullptr, cut, size), size);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(WideText(cut, size - 1), WideText(path_, size - 1));
  }
  SetLastError(kUnusedError);
  EXPECT_EQ(GetModuleFileNameW(nullptr, nullptr, 0), 0u);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
}

TEST(ModuleFileNameUnknownTest, OtherModulesAreNotFound) {
  WCHAR path[MAX_PATH];
  SetLastError(kUnusedError);
  EXPECT_EQ(GetModuleFileNameW(reinterpret_cast<HMODULE>(uintptr_t{0x12340000}), path, MAX_PATH),
            0u);
  EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
}

TEST(UserNameTest, SizeIsCountedWithTheNul) {
  WCHAR name[257];
  DWORD size = 257;
  ASSERT_TRUE(GetUserNameW(name, &size));
  const WideText full(name);
  ASSERT_FALSE(full.empty());
  EXPECT_EQ(size, full.size() + 1);
  // For a name of five characters the sizes 0, 1 and 5 fail and each leaves 6 in size. The failing
  // call overwrites size, so it is set anew in every round.
  for (DWORD given : {DWORD{0}, DWORD{1}, static_cast<DWORD>(full.size())}) {
    SCOPED_TRACE(given);
    WCHAR small[257] = PLATFORM_WIDE("untouched");
    size = given;
    SetLastError(kUnusedError);
    EXPECT_FALSE(GetUserNameW(small, &size));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(size, full.size() + 1);
    EXPECT_EQ(WideText(small), PLATFORM_WIDE("untouched"));
  }
  size = static_cast<DWORD>(full.size() + 1);
  // Exactly the needed size is enough, and a successful call leaves the last error as it was.
  SetLastError(kUnusedError);
  EXPECT_TRUE(GetUserNameW(name, &size));
  EXPECT_EQ(GetLastError(), kUnusedError);
  EXPECT_EQ(WideText(name), full);
}

}  // namespace
