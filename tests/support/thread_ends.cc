#include "support/thread_ends.h"

#include <algorithm>
#include <chrono>
#include <string>

#include "support/wait.h"

#ifdef _WIN32
#include "platform/win32.h"
#else
#include <sys/syscall.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>
#endif

namespace test_agent {

#ifdef _WIN32

ThreadEnds::Noted ThreadEnds::NoteOfCallingThread() {
  return {GetCurrentThreadId(), OpenThread(SYNCHRONIZE, FALSE, GetCurrentThreadId())};
}

bool ThreadEnds::AwaitEnd(const Noted& thread) {
  const auto patience = std::chrono::duration_cast<std::chrono::milliseconds>(kPatience);
  return thread.handle != nullptr &&
         WaitForSingleObject(thread.handle, static_cast<DWORD>(patience.count())) == WAIT_OBJECT_0;
}

void ThreadEnds::Forget(const Noted& thread) {
  if (thread.handle != nullptr) CloseHandle(thread.handle);
}

#else

ThreadEnds::Noted ThreadEnds::NoteOfCallingThread() {
  return {static_cast<std::uint64_t>(syscall(SYS_gettid)), nullptr};
}

// The system removes an ended thread's entry at once, whoever started it.
bool ThreadEnds::AwaitEnd(const Noted& thread) {
  const std::filesystem::path entry = "/proc/self/task/" + std::to_string(thread.id);
  return WaitUntil("a noted thread to end", [&] {
    std::error_code ignored;
    return !std::filesystem::exists(entry, ignored);
  });
}

void ThreadEnds::Forget(const Noted& /*thread*/) {}

#endif

ThreadEnds::~ThreadEnds() {
  for (const Noted& thread : threads_) Forget(thread);
}

void ThreadEnds::NoteCallingThread() {
  Noted noted = NoteOfCallingThread();
  std::lock_guard<std::mutex> lock(mutex_);
  if (std::any_of(threads_.begin(), threads_.end(),
                  [&](const Noted& thread) { return thread.id == noted.id; })) {
    Forget(noted);
    return;
  }
  threads_.push_back(noted);
}

::testing::AssertionResult ThreadEnds::AwaitAll() {
  std::vector<Noted> threads;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    threads = threads_;
  }
  for (const Noted& thread : threads) {
    if (!AwaitEnd(thread)) {
      return ::testing::AssertionFailure() << "thread " << thread.id << " did not end";
    }
  }
  return ::testing::AssertionSuccess();
}

}  // namespace test_agent
