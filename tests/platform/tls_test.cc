/*
 * Checks the TLS calls: each thread has its own value, bad or freed indexes are refused, and a
 * reused index reads null again. Null is also a legal stored value, so TlsGetValue marks success
 * by clearing the last error; the tests preset kUnusedError to see this. The index table belongs
 * to the whole process, so tests free what they allocate.
 */
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "platform/win32.h"

namespace {

constexpr DWORD kUnusedError = 0x1234;

class TlsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    index_ = TlsAlloc();
    ASSERT_NE(index_, TLS_OUT_OF_INDEXES);
  }
  void TearDown() override { TlsFree(index_); }

  DWORD index_ = TLS_OUT_OF_INDEXES;
};

TEST_F(TlsTest, FreshIndexReadsNullAndClearsLastError) {
  SetLastError(kUnusedError);
  EXPECT_EQ(TlsGetValue(index_), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
}

TEST_F(TlsTest, ValueIsKeptPerThread) {
  int mine = 0;
  int theirs = 0;
  ASSERT_TRUE(TlsSetValue(index_, &mine));
  std::thread other([&] {
    EXPECT_EQ(TlsGetValue(index_), nullptr);
    EXPECT_TRUE(TlsSetValue(index_, &theirs));
    EXPECT_EQ(TlsGetValue(index_), &theirs);
  });
  other.join();
  SetLastError(kUnusedError);
  EXPECT_EQ(TlsGetValue(index_), &mine);
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
  EXPECT_TRUE(TlsSetValue(index_, nullptr));
  EXPECT_EQ(TlsGetValue(index_), nullptr);
}

TEST(TlsIndexTest, IndicesBeyondTheTableAreRejected) {
  // Windows gives a process 64 + 1024 = 1088 indexes, so the highest is 1087 and 1088 is the first
  // beyond the table.
  for (DWORD index : {DWORD{1088}, DWORD{5000}, TLS_OUT_OF_INDEXES}) {
    SCOPED_TRACE(index);
    SetLastError(kUnusedError);
    EXPECT_EQ(TlsGetValue(index), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    SetLastError(kUnusedError);
    EXPECT_FALSE(TlsSetValue(index, &index));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    SetLastError(kUnusedError);
    EXPECT_FALSE(TlsFree(index));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  }
}

TEST(TlsIndexTest, FreeingTwiceFails) {
  DWORD index = TlsAlloc();
  ASSERT_NE(index, TLS_OUT_OF_INDEXES);
  EXPECT_TRUE(TlsFree(index));
  SetLastError(kUnusedError);
  EXPECT_FALSE(TlsFree(index));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

// Windows hands out the lowest free index, so freeing and allocating again
// gives the same index back, with every thread's old value gone.
TEST(TlsIndexTest, ReallocatedIndexForgetsOtherThreadsValues) {
  DWORD index = TlsAlloc();
  ASSERT_NE(index, TLS_OUT_OF_INDEXES);
  std::mutex mutex;
  std::condition_variable changed;
  int step = 0;
  // Not null at first, so the final check passes only if the thread really read null.
  void* seen_after = &step;
  std::thread other([&] {
    TlsSetValue(index, &step);
    std::unique_lock<std::mutex> lock(mutex);
    step = 1;
    changed.notify_all();
    // The thread must live through the free and the reallocation, since its old value is the one
    // that has to vanish. The predicate also covers a notification sent before this wait begins.
    changed.wait(lock, [&] { return step == 2; });
    seen_after = TlsGetValue(index);
  });
  {
    std::unique_lock<std::mutex> lock(mutex);
    changed.wait(lock, [&] { return step == 1; });
    ASSERT_TRUE(TlsFree(index));
    ASSERT_EQ(TlsAlloc(), index);
    step = 2;
    changed.notify_all();
  }
  other.join();
  EXPECT_EQ(seen_after, nullptr);
  TlsFree(index);
}

TEST(TlsIndexTest, RunningOutOfIndices) {
  std::vector<DWORD> indices;
  DWORD index;
  while ((index = TlsAlloc()) != TLS_OUT_OF_INDEXES) indices.push_back(index);
  // The loop's last TlsAlloc call failed, so its error is still in place.
  EXPECT_EQ(GetLastError(), ERROR_NO_MORE_ITEMS);
  // Stays below 1088 because other code in the process may hold indexes.
  EXPECT_GT(indices.size(), 1000u);
  for (DWORD allocated : indices) EXPECT_TRUE(TlsFree(allocated));
  index = TlsAlloc();
  EXPECT_NE(index, TLS_OUT_OF_INDEXES);
  TlsFree(index);
}

}  // namespace
