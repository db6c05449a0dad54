// Waiting in tests: one patience for every wait, and waits that end as soon
// as a condition holds. A test never sleeps for a time in place of an
// ordering; it waits for what it needs to have happened, and the patience
// only bounds a wait for something that never happens.
//
//   ASSERT_TRUE(test_agent::WaitUntil("the agent to end", [&] { return Ended(pid); }));
//
//   std::unique_lock<std::mutex> lock(mutex_);
//   EXPECT_TRUE(test_agent::AwaitCondition(arrived_, lock, "two events",
//                                          [&] { return events_.size() >= 2; }));
#ifndef TESTS_SUPPORT_WAIT_H_
#define TESTS_SUPPORT_WAIT_H_

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace test_agent {

// Far more than any step takes on a loaded machine or under valgrind, so
// that only a step that never happens fails, and then in the end rather
// than by hanging the run.
constexpr std::chrono::seconds kPatience(60);

// The failure of a wait for what that lasted patience.
inline ::testing::AssertionResult GaveUpWaiting(const char* what,
                                                std::chrono::steady_clock::duration patience) {
  return ::testing::AssertionFailure()
         << "gave up waiting for " << what << " after "
         << std::chrono::duration_cast<std::chrono::seconds>(patience).count() << " s";
}

// Success once predicate holds; a failure naming what was awaited when the
// patience runs out first. The predicate is tried at once and then after
// pauses that grow from a millisecond to 20, for conditions no one signals
// (a process that ends, a file that appears).
template <class Predicate>
::testing::AssertionResult WaitUntil(const char* what, Predicate predicate,
                                     std::chrono::steady_clock::duration patience = kPatience) {
  const auto deadline = std::chrono::steady_clock::now() + patience;
  for (auto pause = std::chrono::milliseconds(1);;
       pause = std::min(2 * pause, decltype(pause)(20))) {
    if (predicate()) return ::testing::AssertionSuccess();
    if (std::chrono::steady_clock::now() >= deadline) return GaveUpWaiting(what, patience);
    std::this_thread::sleep_for(pause);
  }
}

// WaitUntil for a condition that changes under mutex and is signalled
// through condition; lock holds mutex and holds it again on return.
template <class Predicate>
::testing::AssertionResult AwaitCondition(
    std::condition_variable& condition, std::unique_lock<std::mutex>& lock, const char* what,
    Predicate predicate, std::chrono::steady_clock::duration patience = kPatience) {
  if (condition.wait_for(lock, patience, predicate)) return ::testing::AssertionSuccess();
  return GaveUpWaiting(what, patience);
}

}  // namespace test_agent

#endif  // TESTS_SUPPORT_WAIT_H_
