#include <atomic>
#include <thread>

#include "gtest/gtest.h"
#include "platform/win32.h"

namespace {

// Thread start and join are system calls that may set the last error
// themselves, so both threads set and read theirs between them, in steps
// passed on through an atomic.
TEST(LastErrorTest, IsKeptPerThread) {
  std::atomic<int> step{0};
  DWORD seen_by_other = 0;
  std::thread other([&] {
    while (step.load() != 1) {
    }
    SetLastError(ERROR_PIPE_BUSY);
    step.store(2);
    while (step.load() != 3) {
    }
    seen_by_other = GetLastError();
  });
  SetLastError(ERROR_ACCESS_DENIED);
  step.store(1);
  while (step.load() != 2) {
  }
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  step.store(3);
  other.join();
  EXPECT_EQ(seen_by_other, ERROR_PIPE_BUSY);
}

}  // namespace
