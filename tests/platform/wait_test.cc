#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "platform/win32.h"
#include "support/wait.h"

namespace {

constexpr DWORD kUnusedError = 0x1234;

// Bounds each wait of the threads below, so that a wait never ended fails.
const DWORD kPatienceMs =
    static_cast<DWORD>(std::chrono::milliseconds(test_agent::kPatience).count());

// Auto-reset events, unset at first, closed when the test ends.
class WaitTest : public ::testing::Test {
 protected:
  static constexpr DWORD kCount = 3;

  void SetUp() override {
    for (HANDLE& event : events_) {
      event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
      ASSERT_NE(event, nullptr);
    }
  }
  void TearDown() override {
    for (HANDLE event : events_) CloseHandle(event);
  }

  DWORD WaitAny(DWORD milliseconds) {
    return WaitForMultipleObjects(kCount, events_, FALSE, milliseconds);
  }

  HANDLE events_[kCount] = {};
};

TEST_F(WaitTest, AnyGivesTheFirstSignalledAndConsumesOnlyThat) {
  const struct {
    bool set[kCount];
    DWORD result;
  } cases[] = {
      {{true, false, false}, WAIT_OBJECT_0},    {{false, false, true}, WAIT_OBJECT_0 + 2},
      {{false, true, true}, WAIT_OBJECT_0 + 1}, {{true, true, true}, WAIT_OBJECT_0},
      {{false, false, false}, WAIT_TIMEOUT},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.set[0] << c.set[1] << c.set[2]);
    for (DWORD i = 0; i < kCount; ++i) {
      if (c.set[i]) SetEvent(events_[i]);
    }
    // With events 1 and 2 set, the result is WAIT_OBJECT_0 + 1; the loop below then finds 1 unset
    // and 2 still set.
    EXPECT_EQ(WaitAny(0), c.result);
    // These polls also clear the signals left over, so the next case starts with all events unset.
    for (DWORD i = 0; i < kCount; ++i) {
      bool consumed = c.result == WAIT_OBJECT_0 + i;
      EXPECT_EQ(WaitForSingleObject(events_[i], 0),
                c.set[i] && !consumed ? WAIT_OBJECT_0 : WAIT_TIMEOUT)
          << "event " << i;
    }
  }
}

TEST_F(WaitTest, AllNeedsEveryObjectAndConsumesThemTogether) {
  SetEvent(events_[0]);
  SetEvent(events_[2]);
  // Must leave events 0 and 2 set, or the next wait for all would time out, as only event 1 is set
  // in between.
  EXPECT_EQ(WaitForMultipleObjects(kCount, events_, TRUE, 0), WAIT_TIMEOUT);
  SetEvent(events_[1]);
  EXPECT_EQ(WaitForMultipleObjects(kCount, events_, TRUE, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitAny(0), WAIT_TIMEOUT);
}

TEST_F(WaitTest, SetFromAnotherThreadEndsAnEndlessWait) {
  // May run before or during the wait: the event stays set until a wait consumes it.
  std::thread setter([this] { SetEvent(events_[1]); });
  EXPECT_EQ(WaitAny(INFINITE), WAIT_OBJECT_0 + 1);
  setter.join();
}

TEST_F(WaitTest, UnsignalledWaitTimesOutNotBeforeItsTime) {
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(WaitForSingleObject(events_[0], 100), WAIT_TIMEOUT);
  // Together the two waits take 200 ms, against a lower bound of 150.
  EXPECT_EQ(WaitAny(100), WAIT_TIMEOUT);
  // The system clock ticks coarsely under Windows; the bound allows for it.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(150));
}

TEST_F(WaitTest, BadHandleFailsTheWait) {
  // Created set, so a wait would succeed if the handle were still open.
  HANDLE closed = CreateEventW(nullptr, TRUE, TRUE, nullptr);
  ASSERT_TRUE(CloseHandle(closed));
  for (HANDLE bad : {HANDLE{nullptr}, closed, reinterpret_cast<HANDLE>(uintptr_t{0x12340})}) {
    SCOPED_TRACE(bad);
    SetLastError(kUnusedError);
    EXPECT_EQ(WaitForSingleObject(bad, 0), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    // The good event comes first and is set, so the call must check all handles before it takes a
    // signal.
    HANDLE mixed[] = {events_[0], bad};
    SetEvent(events_[0]);
    SetLastError(kUnusedError);
    EXPECT_EQ(WaitForMultipleObjects(2, mixed, FALSE, 0), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_EQ(WaitForSingleObject(events_[0], 0), WAIT_OBJECT_0) << "consumed by a failed wait";
  }
}

TEST_F(WaitTest, BadCountsFailTheWait) {
  // Really holds 65 handles, as many as the larger count claims.
  std::vector<HANDLE> many(MAXIMUM_WAIT_OBJECTS + 1, events_[0]);
  for (DWORD count : {DWORD{0}, DWORD{MAXIMUM_WAIT_OBJECTS + 1}}) {
    SCOPED_TRACE(count);
    SetLastError(kUnusedError);
    EXPECT_EQ(WaitForMultipleObjects(count, many.data(), FALSE, 0), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  }
}

// Threads that each wait once, and what their waits returned, in the order
// they returned.
class WaitingThreads {
 public:
  ~WaitingThreads() {
    for (std::thread& thread : threads_) thread.join();
  }

  void Start(size_t count, std::function<DWORD()> wait) {
    for (size_t i = 0; i < count; ++i) {
      threads_.emplace_back([this, wait] {
        const DWORD result = wait();
        std::lock_guard<std::mutex> hold(mutex_);
        results_.push_back(result);
        returned_.notify_all();
      });
    }
  }

  // Once `count` waits have returned: how many have.
  size_t AwaitReturns(size_t count) {
    std::unique_lock<std::mutex> hold(mutex_);
    EXPECT_TRUE(test_agent::AwaitCondition(returned_, hold, "the waits to return",
                                           [&] { return results_.size() >= count; }));
    return results_.size();
  }

  std::vector<DWORD> results() {
    std::lock_guard<std::mutex> hold(mutex_);
    return results_;
  }

 private:
  std::vector<std::thread> threads_;
  std::mutex mutex_;
  std::condition_variable returned_;
  std::vector<DWORD> results_;  // guarded by mutex_
};

// The event alone, or after an unset one in a wait for any.
enum class WaitShape { kSingle, kSecondOfAny };

DWORD WaitShaped(WaitShape shape, HANDLE event, HANDLE unset) {
  if (shape == WaitShape::kSingle) return WaitForSingleObject(event, kPatienceMs);
  HANDLE both[] = {unset, event};
  return WaitForMultipleObjects(2, both, FALSE, kPatienceMs);
}

DWORD ShapedResult(WaitShape shape) {
  return shape == WaitShape::kSingle ? WAIT_OBJECT_0 : WAIT_OBJECT_0 + 1;
}

TEST_F(WaitTest, EachSignalOfAnAutoResetEventEndsOneWait) {
  constexpr size_t kWaiters = 4;
  for (WaitShape shape : {WaitShape::kSingle, WaitShape::kSecondOfAny}) {
    SCOPED_TRACE(static_cast<int>(shape));
    WaitingThreads waiting;
    waiting.Start(kWaiters, [&] { return WaitShaped(shape, events_[0], events_[1]); });
    for (size_t signals = 1; signals <= kWaiters; ++signals) {
      ASSERT_TRUE(SetEvent(events_[0]));
      EXPECT_EQ(waiting.AwaitReturns(signals), signals);
    }
    EXPECT_EQ(waiting.results(), std::vector<DWORD>(kWaiters, ShapedResult(shape)));
    EXPECT_EQ(WaitAny(0), static_cast<DWORD>(WAIT_TIMEOUT)) << "a signal left over";
  }
}

TEST_F(WaitTest, OneSignalOfAManualResetEventEndsEveryWait) {
  constexpr size_t kWaiters = 4;
  for (WaitShape shape : {WaitShape::kSingle, WaitShape::kSecondOfAny}) {
    SCOPED_TRACE(static_cast<int>(shape));
    HANDLE manual = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ASSERT_NE(manual, nullptr);
    {
      WaitingThreads waiting;
      waiting.Start(kWaiters, [&] { return WaitShaped(shape, manual, events_[0]); });
      ASSERT_TRUE(SetEvent(manual));
      EXPECT_EQ(waiting.AwaitReturns(kWaiters), kWaiters);
      EXPECT_EQ(waiting.results(), std::vector<DWORD>(kWaiters, ShapedResult(shape)));
    }
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0);
    CloseHandle(manual);
  }
}

// Two waits for any share the first event: its one signal ends one of them,
// and the other ends with its own event.
TEST_F(WaitTest, AnAutoResetSignalSharedByWaitsForAnyEndsOne) {
  WaitingThreads waiting;
  for (DWORD own : {DWORD{1}, DWORD{2}}) {
    waiting.Start(1, [this, own] {
      HANDLE pair[] = {events_[0], events_[own]};
      return WaitForMultipleObjects(2, pair, FALSE, kPatienceMs);
    });
  }
  ASSERT_TRUE(SetEvent(events_[0]));
  EXPECT_EQ(waiting.AwaitReturns(1), 1u);
  ASSERT_TRUE(SetEvent(events_[1]));
  ASSERT_TRUE(SetEvent(events_[2]));
  EXPECT_EQ(waiting.AwaitReturns(2), 2u);
  EXPECT_EQ(waiting.results(), (std::vector<DWORD>{WAIT_OBJECT_0, WAIT_OBJECT_0 + 1}));
  // The shared event is consumed, and of the two own ones only the one of
  // the thread that took it is still set.
  EXPECT_EQ(WaitForSingleObject(events_[0], 0), static_cast<DWORD>(WAIT_TIMEOUT));
  EXPECT_NE(WaitForMultipleObjects(2, events_ + 1, FALSE, 0), static_cast<DWORD>(WAIT_TIMEOUT));
  EXPECT_EQ(WaitForMultipleObjects(2, events_ + 1, FALSE, 0), static_cast<DWORD>(WAIT_TIMEOUT));
}

TEST_F(WaitTest, AllEndsWhenTheLastObjectIsSet) {
  WaitingThreads waiting;
  waiting.Start(1, [this] { return WaitForMultipleObjects(2, events_, TRUE, kPatienceMs); });
  ASSERT_TRUE(SetEvent(events_[0]));
  ASSERT_TRUE(SetEvent(events_[1]));
  EXPECT_EQ(waiting.AwaitReturns(1), 1u);
  EXPECT_EQ(waiting.results(), std::vector<DWORD>{WAIT_OBJECT_0});
  EXPECT_EQ(WaitAny(0), static_cast<DWORD>(WAIT_TIMEOUT)) << "not consumed together";
}

// A signal set as a short wait times out either ends that wait or stays for
// the next one, never both and never neither.
TEST_F(WaitTest, ASignalThatMeetsATimeOutIsNeitherLostNorTakenTwice) {
  constexpr int kRounds = 100;
  for (WaitShape shape : {WaitShape::kSingle, WaitShape::kSecondOfAny}) {
    SCOPED_TRACE(static_cast<int>(shape));
    for (int round = 0; round < kRounds; ++round) {
      DWORD result = WAIT_FAILED;
      std::thread waiter([&] {
        HANDLE both[] = {events_[1], events_[0]};
        result = shape == WaitShape::kSingle ? WaitForSingleObject(events_[0], 1)
                                             : WaitForMultipleObjects(2, both, FALSE, 1);
      });
      ASSERT_TRUE(SetEvent(events_[0]));
      waiter.join();
      const bool took = result == ShapedResult(shape);
      ASSERT_TRUE(took || result == WAIT_TIMEOUT) << result;
      ASSERT_EQ(WaitForSingleObject(events_[0], 0), took ? WAIT_TIMEOUT : WAIT_OBJECT_0)
          << "round " << round;
    }
  }
}

}  // namespace
