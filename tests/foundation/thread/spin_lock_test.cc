/*
 * Checks that a spin lock keeps threads apart and that its scoped hold lets go when an exception
 * unwinds the scope.
 */
#include "foundation/thread/spin_lock.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>
#include <vector>

namespace rzfoundation {
namespace thread {
namespace {

TEST(SpinLockTest, AdmitsOneThreadAtATime) {
  SpinLock lock;
  // Deliberately not atomic: only the lock keeps the increments whole.
  long counter = 0;
  constexpr int kThreads = 4;
  constexpr int kIncrements = 20000;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < kIncrements; ++i) {
        SpinLockHold hold(lock);
        ++counter;
      }
    });
  }
  for (std::thread& t : threads) t.join();
  // With 4 threads of 20000 increments the sum must be 80000; a lost update would make it smaller.
  EXPECT_EQ(counter, kThreads * kIncrements);
}

TEST(SpinLockTest, HoldReleasesWhenAnExceptionPasses) {
  SpinLock lock;
  EXPECT_THROW(
      {
        SpinLockHold hold(lock);
        throw std::runtime_error("passing");
      },
      std::runtime_error);
  bool takenByOther = false;
  // If the lock were still held, this thread would spin forever and the join would hang. The join
  // also makes the plain flag readable here.
  std::thread([&] {
    SpinLockHold hold(lock);
    takenByOther = true;
  }).join();
  EXPECT_TRUE(takenByOther);
}

}  // namespace
}  // namespace thread
}  // namespace rzfoundation
