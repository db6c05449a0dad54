// ThreadEnds: the ends of threads that the test did not start, such as the
// library's InvokeAsync threads. A callback notes its thread; the test waits
// for every noted thread to end before it ends itself, so that the process
// never exits while such a thread still releases what it held (a leak
// checker would report it). A thread has ended once the system has ended
// it, after all that runs as a thread ends: its pool released, the
// thread-exit hooks and thread-local destructors of every module run.
#ifndef TESTS_SUPPORT_THREAD_ENDS_H_
#define TESTS_SUPPORT_THREAD_ENDS_H_

#include <gtest/gtest.h>

#include <cstdint>
#include <mutex>
#include <vector>

namespace test_agent {

class ThreadEnds {
 public:
  ThreadEnds() = default;
  ~ThreadEnds();
  ThreadEnds(const ThreadEnds&) = delete;
  ThreadEnds& operator=(const ThreadEnds&) = delete;

  // Notes the calling thread; a thread noted again is noted once.
  void NoteCallingThread();

  // Until every thread noted so far has ended.
  ::testing::AssertionResult AwaitAll();

 private:
  struct Noted {
    std::uint64_t id;
    // Windows: a handle that is signalled at the end; else unused.
    void* handle;
  };
  // Per system.
  static Noted NoteOfCallingThread();
  static bool AwaitEnd(const Noted& thread);
  static void Forget(const Noted& thread);

  std::mutex mutex_;
  std::vector<Noted> threads_;  // guarded by mutex_
};

}  // namespace test_agent

#endif  // TESTS_SUPPORT_THREAD_ENDS_H_
