/*
 * Checks how Win32 events signal, reset and wake waiters, and which error SetEvent and ResetEvent
 * give for bad handles. The Event wrapper owns one handle for the length of a test or loop pass,
 * so a pass does not inherit the state of the one before. State is read through waits with a zero
 * timeout, which return at once but use up the signal of an auto-reset event, so the order of the
 * waits matters.
 */
#include <thread>

#include "gtest/gtest.h"
#include "platform/win32.h"

namespace {

// Set as the last error before a call, so that the error read afterwards must come from that call.
constexpr DWORD kUnusedError = 0x1234;

// An unnamed event, closed when the test ends.
class Event {
 public:
  Event(BOOL manualReset, BOOL initialState)
      : handle_(CreateEventW(nullptr, manualReset, initialState, nullptr)) {}
  ~Event() {
    if (handle_ != nullptr) CloseHandle(handle_);
  }

  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;

  HANDLE handle() const { return handle_; }

 private:
  HANDLE handle_;
};

TEST(EventTest, InitialStateAndResetMode) {
  const struct {
    BOOL manualReset;
    BOOL initialState;
    DWORD firstWait;
    DWORD secondWait;
  } cases[] = {
      {FALSE, FALSE, WAIT_TIMEOUT, WAIT_TIMEOUT},
      {FALSE, TRUE, WAIT_OBJECT_0, WAIT_TIMEOUT},
      {TRUE, FALSE, WAIT_TIMEOUT, WAIT_TIMEOUT},
      {TRUE, TRUE, WAIT_OBJECT_0, WAIT_OBJECT_0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "manual " << c.manualReset << " initial " << c.initialState);
    Event event(c.manualReset, c.initialState);
    ASSERT_NE(event.handle(), nullptr);
    EXPECT_EQ(WaitForSingleObject(event.handle(), 0), c.firstWait);
    // The first wait takes an auto-reset signal: {FALSE, TRUE} gives WAIT_OBJECT_0, then
    // WAIT_TIMEOUT, while {TRUE, TRUE} gives WAIT_OBJECT_0 twice.
    EXPECT_EQ(WaitForSingleObject(event.handle(), 0), c.secondWait);
  }
}

TEST(EventTest, SetAndResetChangeTheState) {
  for (BOOL manualReset : {FALSE, TRUE}) {
    SCOPED_TRACE(manualReset);
    Event event(manualReset, FALSE);
    EXPECT_TRUE(SetEvent(event.handle()));
    // Sets do not add up, so the one reset below clears both.
    EXPECT_TRUE(SetEvent(event.handle()));
    EXPECT_TRUE(ResetEvent(event.handle()));
    EXPECT_EQ(WaitForSingleObject(event.handle(), 0), WAIT_TIMEOUT);
    EXPECT_TRUE(SetEvent(event.handle()));
    EXPECT_EQ(WaitForSingleObject(event.handle(), 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(event.handle(), 0), manualReset ? WAIT_OBJECT_0 : WAIT_TIMEOUT);
  }
}

TEST(EventTest, SetFromAnotherThreadEndsAnEndlessWait) {
  Event event(FALSE, FALSE);
  std::thread setter([&] { SetEvent(event.handle()); });
  EXPECT_EQ(WaitForSingleObject(event.handle(), INFINITE), WAIT_OBJECT_0);
  // The setter holds the event by reference and must end before the event closes its handle.
  setter.join();
}

TEST(EventTest, BadHandlesAreRejected) {
  HANDLE closed = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ASSERT_TRUE(CloseHandle(closed));
  for (HANDLE handle : {HANDLE{nullptr}, closed, reinterpret_cast<HANDLE>(uintptr_t{0x12340})}) {
    SCOPED_TRACE(handle);
    SetLastError(kUnusedError);
    EXPECT_FALSE(SetEvent(handle));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    SetLastError(kUnusedError);
    EXPECT_FALSE(ResetEvent(handle));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  }
}

}  // namespace
