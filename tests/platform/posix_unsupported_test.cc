// What the emulation leaves out of the calls it offers, refused instead of
// done differently.
#ifndef _WIN32

#include <errno.h>

#include "gtest/gtest.h"
#include "platform/win32.h"

namespace {

// Shows that a refused call sets an error of its own.
constexpr DWORD kUnusedError = 0x1234;

unsigned WINAPI ReturnZero(void*) { return 0; }

TEST(UnsupportedTest, NamedEvents) {
  SetLastError(kUnusedError);
  // The name alone is the reason: an event without one is created as usual.
  EXPECT_EQ(CreateEventW(nullptr, TRUE, FALSE, u"name"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST(UnsupportedTest, SuspendedThreads) {
  // This call reports through errno, which is cleared so that an old EINVAL cannot pass.
  errno = 0;
  EXPECT_EQ(_beginthreadex(nullptr, 0, ReturnZero, nullptr, CREATE_SUSPENDED, nullptr), 0u);
  EXPECT_EQ(errno, EINVAL);
}

TEST(UnsupportedTest, OverlappedIoOnFiles) {
  OVERLAPPED overlapped = {};
  char byte = 0;
  HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  SetLastError(kUnusedError);
  // Refused because of the record, before any transfer, so the test neither waits for input nor
  // depends on what standard input is.
  EXPECT_FALSE(ReadFile(input, &byte, 1, nullptr, &overlapped));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  SetLastError(kUnusedError);
  EXPECT_FALSE(WriteFile(input, &byte, 1, nullptr, &overlapped));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

// Files open for synchronous I/O only, created or emptied, or existing.
TEST(UnsupportedTest, FilesOpenedOtherwise) {
  constexpr DWORD kCreateNew = 1;
  constexpr DWORD kOpenAlways = 4;
  constexpr DWORD kTruncateExisting = 5;
  const struct {
    DWORD access;
    DWORD disposition;
    DWORD flags;
  } cases[] = {
      {GENERIC_READ, OPEN_EXISTING, FILE_FLAG_OVERLAPPED},
      {0, OPEN_EXISTING, 0},
      {GENERIC_WRITE, kCreateNew, 0},
      {GENERIC_WRITE, kOpenAlways, 0},
      {GENERIC_WRITE, kTruncateExisting, 0},
      {GENERIC_WRITE, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.access << " " << c.disposition << " " << c.flags);
    SetLastError(kUnusedError);
    EXPECT_EQ(CreateFileW(u"/dev/null", c.access, 0, nullptr, c.disposition, c.flags, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  }
}

// A pipe's ends are sockets of their own (pipe_sockets.h), not handles.
TEST(UnsupportedTest, PipeHandles) {
  SetLastError(kUnusedError);
  EXPECT_EQ(CreateFileW(u"\\\\.\\pipe\\unsupported", GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                        OPEN_EXISTING, 0, nullptr),
            INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED);
}

TEST(UnsupportedTest, HandlesOfTheProcess) {
  HANDLE duplicate = nullptr;
  SetLastError(kUnusedError);
  // GetCurrentProcess gives a pseudo handle, which is accepted as the source and target process
  // but has no object in the table to duplicate.
  EXPECT_FALSE(DuplicateHandle(GetCurrentProcess(), GetCurrentProcess(), GetCurrentProcess(),
                               &duplicate, 0, FALSE, DUPLICATE_SAME_ACCESS));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

}  // namespace

#endif  // _WIN32
