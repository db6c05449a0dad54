/*
 * Checks the memory counters of the running process, once by touching a known amount of memory
 * between two readings and once with a record size that is one byte short.
 */
#include <cstddef>
#include <vector>

#include "gtest/gtest.h"
#include "platform/win32.h"

namespace {

constexpr DWORD kUnusedError = 0x1234;

PROCESS_MEMORY_COUNTERS Counters() {
  PROCESS_MEMORY_COUNTERS counters = {};
  EXPECT_TRUE(GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof(counters)));
  return counters;
}

TEST(ProcessMemoryTest, WorkingSetGrowsWithTouchedPagesAndStaysBelowItsPeak) {
  const PROCESS_MEMORY_COUNTERS before = Counters();
  EXPECT_GT(before.WorkingSetSize, 0u);
  // 64 MiB, of which only half must show up, as other pages may leave the working set meanwhile.
  constexpr std::size_t kTouched = 64 << 20;
  // Filling with ones writes to every page; memory merely reserved need not count.
  std::vector<char> touched(kTouched, 1);
  const PROCESS_MEMORY_COUNTERS after = Counters();
  EXPECT_GE(after.WorkingSetSize, before.WorkingSetSize + kTouched / 2);
  EXPECT_GE(after.PeakWorkingSetSize, after.WorkingSetSize);
  // Reading the vector here keeps it in use past the second measurement.
  EXPECT_EQ(touched[kTouched - 1], 1);
}

TEST(ProcessMemoryTest, ShortRecordIsRefused) {
  PROCESS_MEMORY_COUNTERS counters = {};
  SetLastError(kUnusedError);
  EXPECT_FALSE(GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof(counters) - 1));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
}

}  // namespace
