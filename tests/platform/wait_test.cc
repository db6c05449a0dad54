/*
 * Checks waits on one and on several events: the index returned, the signals consumed, the time
 * limits, and the errors for bad handles and counts. WaitTest supplies three auto-reset events,
 * which a successful wait unsets. Polling one with a timeout of 0 therefore tells whether an
 * earlier wait consumed it, and clears it as well.
 */
#include <chrono>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "platform/win32.h"

namespace {

constexpr DWORD kUnusedError = 0x1234;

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

}  // namespace
