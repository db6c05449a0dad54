// A child of the test process made by fork (Linux only: Windows has no
// fork), and the wait for its end, which kills a child that has not ended
// within the patience: a child that hangs fails its test instead of
// holding the run up.
//
//   const pid_t child = test_agent::ForkChild([] { return ...; });
//   ... the parent's part ...
//   EXPECT_TRUE(test_agent::AwaitChildEnd(child).ExitedWith(0));
//
// ForkWhileAnotherThreadHolds forks while another thread holds a lock.
#ifndef TESTS_SUPPORT_FORKED_CHILD_H_
#define TESTS_SUPPORT_FORKED_CHILD_H_

#ifndef _WIN32

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <thread>

#include "support/wait.h"

#if __has_include(<valgrind/valgrind.h>)
#include <valgrind/valgrind.h>
#endif

namespace test_agent {

// Set in a child that ForkChild made.
inline bool& InForkedChild() {
  static bool forked = false;
  return forked;
}

// Forks; the child runs body and ends with exit() and the code body
// returned, as a program that returns from main, and runs no assertion of
// the parent's. -1 when the fork failed.
inline pid_t ForkChild(const std::function<int()>& body) {
  // Nothing buffered is written twice.
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    InForkedChild() = true;
#ifdef VALGRIND_CLO_CHANGE
    // As for LeakSanitizer below: the blocks of the parent's other threads
    // are only reachable from threads the child does not have. Every other
    // error memcheck finds still fails the child.
    if (RUNNING_ON_VALGRIND) VALGRIND_CLO_CHANGE("--leak-check=no");
#endif
    std::exit(body());
  }
  return child;
}

// Forks while another thread holds something, as `holder` does on a thread
// of its own from the moment it calls the function it is given until the
// fork is done; the child runs body as ForkChild's. -1 when the fork
// failed.
inline pid_t ForkWhileAnotherThreadHolds(
    const std::function<void(const std::function<void()>& untilForked)>& holder,
    const std::function<int()>& body) {
  std::mutex mutex;
  std::condition_variable changed;
  bool holding = false;  // this and the one below guarded by mutex
  bool forked = false;
  std::thread holding_thread([&] {
    holder([&] {
      std::unique_lock<std::mutex> lock(mutex);
      holding = true;
      changed.notify_all();
      EXPECT_TRUE(AwaitCondition(changed, lock, "the fork", [&] { return forked; }));
    });
  });
  {
    std::unique_lock<std::mutex> lock(mutex);
    EXPECT_TRUE(AwaitCondition(changed, lock, "the other thread to hold", [&] { return holding; }));
  }
  const pid_t child = ForkChild(body);
  {
    std::lock_guard<std::mutex> lock(mutex);
    forked = true;
    changed.notify_all();
  }
  holding_thread.join();
  return child;
}

struct ChildEnd {
  // False when the child was killed since it had not ended within the
  // patience.
  bool endedInTime = false;
  // As waitpid gives it.
  int status = 0;

  ::testing::AssertionResult ExitedWith(int code) const {
    if (!endedInTime) return ::testing::AssertionFailure() << "the child hung and was killed";
    if (!WIFEXITED(status)) return ::testing::AssertionFailure() << "the child ended by a signal";
    if (WEXITSTATUS(status) != code) {
      return ::testing::AssertionFailure() << "the child exited with " << WEXITSTATUS(status);
    }
    return ::testing::AssertionSuccess();
  }
};

inline ChildEnd AwaitChildEnd(pid_t child) {
  ChildEnd end;
  end.endedInTime =
      WaitUntil("the child's end", [&] { return waitpid(child, &end.status, WNOHANG) == child; });
  if (!end.endedInTime) {
    kill(child, SIGKILL);
    waitpid(child, &end.status, 0);
  }
  return end;
}

}  // namespace test_agent

#ifdef __SANITIZE_ADDRESS__
// LeakSanitizer is off in a forked child, where it cannot work: it still
// lists the parent's other threads, which the child does not have, cannot
// stop them to read their stacks, and reports what only those held ("False
// leaks are possible"). Asked at the check, so the parent's stays on; any
// other report of the sanitizers still ends the child with a failure.
extern "C" inline __attribute__((used)) int __lsan_is_turned_off() {
  return test_agent::InForkedChild() ? 1 : 0;
}
#endif

#endif  // _WIN32

#endif  // TESTS_SUPPORT_FORKED_CHILD_H_
