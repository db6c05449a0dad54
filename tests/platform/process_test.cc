#include <unistd.h>

#include "gtest/gtest.h"
#include "platform/win32.h"

namespace {

constexpr DWORD kUnusedError = 0x1234;

TEST(ProcessTest, CurrentProcessIdIsTheRuntimesProcessId) {
  EXPECT_EQ(GetCurrentProcessId(), static_cast<DWORD>(getpid()));
}

TEST(ProcessTest, CurrentProcessIsThePseudoHandle) {
  EXPECT_EQ(GetCurrentProcess(), reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1)));
  EXPECT_TRUE(CloseHandle(GetCurrentProcess()));
}

TEST(CloseHandleTest, UnknownHandlesAreInvalid) {
  // The two low bits of a handle are ignored, so 0x12343 names 0x12340.
  for (uintptr_t value : {uintptr_t{0}, uintptr_t{3}, uintptr_t{0x12340}, uintptr_t{0x12343}}) {
    SCOPED_TRACE(value);
    SetLastError(kUnusedError);
    EXPECT_FALSE(CloseHandle(reinterpret_cast<HANDLE>(value)));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  }
}

}  // namespace
