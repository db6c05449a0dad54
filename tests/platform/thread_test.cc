#include <errno.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "gtest/gtest.h"
#include "platform/thread_exit.h"
#include "platform/win32.h"
#include "support/wait.h"

namespace {

constexpr DWORD kUnusedError = 0x1234;
constexpr unsigned kExitCode = 42;

// What a started thread saw; it runs until `release` is set.
struct ThreadRecord {
  HANDLE release = nullptr;
  DWORD id = 0;
  // Starts at 0, which is WAIT_OBJECT_0, so the expected WAIT_TIMEOUT can only come from the
  // thread's own wait.
  DWORD waitOnSelf = 0;
};

unsigned WINAPI RecordAndWait(void* argument) {
  auto* record = static_cast<ThreadRecord*>(argument);
  record->id = GetCurrentThreadId();
  // A timeout of 0 only polls. A thread isn't signalled while it runs, so an endless wait on
  // itself would never return.
  record->waitOnSelf = WaitForSingleObject(GetCurrentThread(), 0);
  WaitForSingleObject(record->release, INFINITE);
  return kExitCode;
}

class StartedThreadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Manual reset: once set, the event stays set, so it doesn't matter whether the thread is
    // already waiting.
    record_.release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ASSERT_NE(record_.release, nullptr);
  }
  void TearDown() override {
    // Set before the wait, or a test that stopped early would hang here. The thread must have
    // ended before the event is closed and record_, which it uses, is destroyed.
    SetEvent(record_.release);
    if (thread_ != nullptr) {
      WaitForSingleObject(thread_, INFINITE);
      CloseHandle(thread_);
    }
    CloseHandle(record_.release);
  }

  // Overwrites thread_, so a test that starts another thread must close the earlier handle first.
  HANDLE Start(unsigned stackSize = 0) {
    unsigned id = 0;
    // A failed start returns 0, which becomes the null handle that callers assert against.
    thread_ = reinterpret_cast<HANDLE>(
        _beginthreadex(nullptr, stackSize, RecordAndWait, &record_, 0, &id));
    startedId_ = id;
    return thread_;
  }

  ThreadRecord record_;
  HANDLE thread_ = nullptr;
  DWORD startedId_ = 0;
};

TEST_F(StartedThreadTest, HandleIsSignalledWithTheExitCodeWhenTheThreadEnds) {
  ASSERT_NE(Start(), nullptr);
  DWORD exitCode = 0;
  // No race here: the thread can't end before `release` is set.
  EXPECT_EQ(WaitForSingleObject(thread_, 0), WAIT_TIMEOUT);
  EXPECT_TRUE(GetExitCodeThread(thread_, &exitCode));
  EXPECT_EQ(exitCode, DWORD{STILL_ACTIVE});
  SetEvent(record_.release);
  EXPECT_EQ(WaitForSingleObject(thread_, INFINITE), WAIT_OBJECT_0);
  // A second wait succeeds too, because an ended thread stays signalled, unlike an auto-reset
  // event.
  EXPECT_EQ(WaitForSingleObject(thread_, 0), WAIT_OBJECT_0);
  EXPECT_TRUE(GetExitCodeThread(thread_, &exitCode));
  EXPECT_EQ(exitCode, kExitCode);
  EXPECT_EQ(record_.waitOnSelf, WAIT_TIMEOUT);
}

TEST_F(StartedThreadTest, ThreadRunsWithTheIdentifierItWasGiven) {
  ASSERT_NE(Start(), nullptr);
  SetEvent(record_.release);
  WaitForSingleObject(thread_, INFINITE);
  EXPECT_NE(startedId_, 0u);
  EXPECT_EQ(record_.id, startedId_);
  EXPECT_NE(record_.id, GetCurrentThreadId());
}

TEST_F(StartedThreadTest, StackSizeIsARequest) {
  // Even 1 byte, too little for any stack frame, must give a thread that runs to its end.
  for (unsigned stackSize : {1u, 64u << 10, 1u << 20}) {
    SCOPED_TRACE(stackSize);
    ASSERT_NE(Start(stackSize), nullptr);
    SetEvent(record_.release);
    EXPECT_EQ(WaitForSingleObject(thread_, INFINITE), WAIT_OBJECT_0);
    CloseHandle(thread_);
    // Keeps TearDown from waiting on and closing a handle that is already closed.
    thread_ = nullptr;
    // The event would otherwise stay set, and the next thread would not block.
    ResetEvent(record_.release);
  }
}

TEST_F(StartedThreadTest, DuplicateNamesTheSameThread) {
  ASSERT_NE(Start(), nullptr);
  HANDLE duplicate = nullptr;
  ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), thread_, GetCurrentProcess(), &duplicate, 0,
                              FALSE, DUPLICATE_SAME_ACCESS));
  EXPECT_NE(duplicate, thread_);
  EXPECT_TRUE(SetThreadPriority(thread_, THREAD_PRIORITY_LOWEST));
  EXPECT_EQ(GetThreadPriority(duplicate), THREAD_PRIORITY_LOWEST);
  EXPECT_TRUE(CloseHandle(thread_));
  // TearDown now closes the duplicate; the original handle is gone, but the thread runs on.
  thread_ = duplicate;
  SetEvent(record_.release);
  EXPECT_EQ(WaitForSingleObject(duplicate, INFINITE), WAIT_OBJECT_0);
}

// The handle of a thread is signalled only after its thread-exit
// notification ran.
DWORD exit_index = TLS_OUT_OF_INDEXES;
void MarkExit() {
  auto* seen = static_cast<bool*>(TlsGetValue(exit_index));
  if (seen != nullptr) *seen = true;
}

unsigned WINAPI StoreExitMark(void* seen) {
  TlsSetValue(exit_index, seen);
  return 0;
}

TEST(ThreadExitOrderTest, NotificationPrecedesTheSignal) {
  exit_index = TlsAlloc();
  ASSERT_NE(exit_index, TLS_OUT_OF_INDEXES);
  PlatformSetThreadExitCallback(MarkExit);
  bool seen = false;
  auto thread =
      reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, StoreExitMark, &seen, 0, nullptr));
  ASSERT_NE(thread, nullptr);
  EXPECT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
  // Read right after the wait: if the handle were signalled before the callback ran, this could
  // still be false.
  EXPECT_TRUE(seen);
  // Removed before its slot is freed, because MarkExit reads exit_index.
  PlatformSetThreadExitCallback(nullptr);
  CloseHandle(thread);
  TlsFree(exit_index);
}

TEST(BeginThreadTest, NoStartFunctionFailsWithErrno) {
  // _beginthreadex reports its failure through errno, so that is cleared here and not the last
  // error.
  errno = 0;
  EXPECT_EQ(_beginthreadex(nullptr, 0, nullptr, nullptr, 0, nullptr), 0u);
  EXPECT_EQ(errno, EINVAL);
}

TEST(CurrentThreadTest, PseudoHandleNeedsNoClosing) {
  EXPECT_EQ(GetCurrentThread(), reinterpret_cast<HANDLE>(static_cast<intptr_t>(-2)));
  // Closing the pseudo handle succeeds without effect, as the priority query after it shows.
  EXPECT_TRUE(CloseHandle(GetCurrentThread()));
  EXPECT_EQ(GetThreadPriority(GetCurrentThread()), THREAD_PRIORITY_NORMAL);
}

TEST(CurrentThreadTest, IdentifiersDifferBetweenThreadsAndStay) {
  DWORD mine = GetCurrentThreadId();
  DWORD theirs = 0;
  std::thread([&] { theirs = GetCurrentThreadId(); }).join();
  EXPECT_NE(mine, 0u);
  EXPECT_NE(theirs, 0u);
  EXPECT_NE(mine, theirs);
  EXPECT_EQ(GetCurrentThreadId(), mine);
}

// The pseudo handle means whichever thread uses it, so others can refer to this thread only
// through a real handle such as this one. The caller must close it.
HANDLE DuplicateCurrentThread() {
  HANDLE real = nullptr;
  // SYNCHRONIZE allows waiting; the other two rights allow reading and setting the priority.
  constexpr DWORD kAccess = SYNCHRONIZE | THREAD_QUERY_INFORMATION | THREAD_SET_INFORMATION;
  EXPECT_TRUE(DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &real,
                              kAccess, FALSE, 0));
  return real;
}

TEST(CurrentThreadTest, DuplicatedPseudoHandleIsARealWaitableHandle) {
  HANDLE real = nullptr;
  DWORD waitWhileRunning = 0;
  std::thread([&] {
    real = DuplicateCurrentThread();
    waitWhileRunning = WaitForSingleObject(real, 0);
  }).join();
  ASSERT_NE(real, nullptr);
  EXPECT_NE(real, GetCurrentThread());
  EXPECT_EQ(waitWhileRunning, WAIT_TIMEOUT);
  // The thread has been joined, yet the open handle still refers to it and shows its end.
  EXPECT_EQ(WaitForSingleObject(real, INFINITE), WAIT_OBJECT_0);
  EXPECT_TRUE(CloseHandle(real));
}

TEST(CurrentThreadTest, DuplicateKeepsThePriorityOfTheThread) {
  HANDLE real = DuplicateCurrentThread();
  ASSERT_NE(real, nullptr);
  EXPECT_TRUE(SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_BELOW_NORMAL));
  EXPECT_EQ(GetThreadPriority(real), THREAD_PRIORITY_BELOW_NORMAL);
  // Tests the opposite direction and also puts the runner's thread back to normal.
  EXPECT_TRUE(SetThreadPriority(real, THREAD_PRIORITY_NORMAL));
  EXPECT_EQ(GetThreadPriority(GetCurrentThread()), THREAD_PRIORITY_NORMAL);
  EXPECT_TRUE(CloseHandle(real));
}

TEST(ThreadPriorityTest, EveryLevelIsKept) {
  std::thread([] {
    for (int level : {THREAD_PRIORITY_IDLE, THREAD_PRIORITY_LOWEST, THREAD_PRIORITY_BELOW_NORMAL,
                      THREAD_PRIORITY_NORMAL, THREAD_PRIORITY_ABOVE_NORMAL, THREAD_PRIORITY_HIGHEST,
                      THREAD_PRIORITY_TIME_CRITICAL}) {
      SCOPED_TRACE(level);
      EXPECT_TRUE(SetThreadPriority(GetCurrentThread(), level));
      EXPECT_EQ(GetThreadPriority(GetCurrentThread()), level);
    }
  }).join();
}

TEST(ThreadPriorityTest, LevelsBetweenTheNamedOnesAreRejected) {
  std::thread([] {
    // The accepted levels are -15, -2 to 2, and 15. These are their nearest neighbours: -16 and
    // -14, -3 and 3, 14 and 16.
    for (int level : {-16, -14, -3, 3, 14, 16}) {
      SCOPED_TRACE(level);
      SetLastError(kUnusedError);
      EXPECT_FALSE(SetThreadPriority(GetCurrentThread(), level));
      EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
      EXPECT_EQ(GetThreadPriority(GetCurrentThread()), THREAD_PRIORITY_NORMAL);
    }
  }).join();
}

TEST(ThreadPriorityTest, BadHandlesAreRejected) {
  HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  // A null handle, an open handle of the wrong kind, and a made-up number.
  for (HANDLE bad : {HANDLE{nullptr}, event, reinterpret_cast<HANDLE>(uintptr_t{0x12340})}) {
    SCOPED_TRACE(bad);
    SetLastError(kUnusedError);
    EXPECT_EQ(GetThreadPriority(bad), THREAD_PRIORITY_ERROR_RETURN);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    SetLastError(kUnusedError);
    EXPECT_FALSE(SetThreadPriority(bad, THREAD_PRIORITY_NORMAL));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    DWORD exitCode = 0;
    SetLastError(kUnusedError);
    EXPECT_FALSE(GetExitCodeThread(bad, &exitCode));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  }
  CloseHandle(event);
}

// With another thread running, a store of which this thread then sees;
// the last error is left alone.
TEST(FlushProcessWriteBuffersTest, ReturnsWhileAnotherThreadRuns) {
  std::atomic<bool> stop{false};
  std::atomic<int> turns{0};
  std::thread spinning([&] {
    while (!stop.load(std::memory_order_relaxed)) turns.fetch_add(1, std::memory_order_relaxed);
  });
  EXPECT_TRUE(test_agent::WaitUntil("the thread to run",
                                    [&] { return turns.load(std::memory_order_relaxed) > 0; }));
  SetLastError(kUnusedError);
  FlushProcessWriteBuffers();
  FlushProcessWriteBuffers();
  EXPECT_EQ(GetLastError(), kUnusedError);
  stop.store(true, std::memory_order_relaxed);
  spinning.join();
}

TEST(SleepTest, WaitsAtLeastItsTime) {
  auto start = std::chrono::steady_clock::now();
  Sleep(100);
  // The system clock ticks coarsely under Windows; the bound allows for it.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(75));
}

}  // namespace
