/*
 * Checks that the owner of a critical section can enter it again, that only the last matching
 * leave frees it, and that other threads stay out meanwhile. Ownership is probed from a second
 * thread, because the owner itself would get in every time.
 */
#include <thread>

#include "gtest/gtest.h"
#include "platform/win32.h"

namespace {

class CriticalSectionTest : public ::testing::Test {
 protected:
  void SetUp() override { InitializeCriticalSection(&section_); }
  void TearDown() override { DeleteCriticalSection(&section_); }

  bool OtherThreadCanEnter() {
    bool entered = false;
    std::thread([&] {
      entered = TryEnterCriticalSection(&section_);
      // Left on the thread that entered, as ownership belongs to the thread.
      if (entered) LeaveCriticalSection(&section_);
    }).join();
    return entered;
  }

  CRITICAL_SECTION section_;
};

TEST_F(CriticalSectionTest, OwnerMayEnterAgainAndHoldsItUntilTheLastLeave) {
  EnterCriticalSection(&section_);
  EXPECT_TRUE(TryEnterCriticalSection(&section_));
  EnterCriticalSection(&section_);
  EXPECT_FALSE(OtherThreadCanEnter());
  LeaveCriticalSection(&section_);
  LeaveCriticalSection(&section_);
  // Three entries less two leaves: the section is still held once.
  EXPECT_FALSE(OtherThreadCanEnter());
  LeaveCriticalSection(&section_);
  EXPECT_TRUE(OtherThreadCanEnter());
}

TEST_F(CriticalSectionTest, ExcludesOtherThreads) {
  constexpr int kThreads = 4;
  constexpr int kRounds = 20000;
  int counter = 0;
  std::thread threads[kThreads];
  for (std::thread& thread : threads) {
    thread = std::thread([&] {
      for (int i = 0; i < kRounds; ++i) {
        EnterCriticalSection(&section_);
        // Reading and writing in separate steps lets overlapping threads lose counts, so the total
        // falls short of 80000 if exclusion fails.
        int seen = counter;
        counter = seen + 1;
        LeaveCriticalSection(&section_);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(counter, kThreads * kRounds);
}

}  // namespace
