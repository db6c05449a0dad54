/*
 * Checks that DuplicateHandle gives a second handle to the same event, can close the source on the
 * way and rejects bad handles. Setting the event through one handle and waiting on the other shows
 * that they share one object. TearDown closes whatever event_ holds, so a test that closes the
 * original stores the duplicate there.
 */
#include "gtest/gtest.h"
#include "platform/win32.h"

namespace {

constexpr DWORD kUnusedError = 0x1234;

class DuplicateHandleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Manual reset matters: a successful wait leaves the event signalled, so the later timeout is
    // the work of ResetEvent alone.
    event_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ASSERT_NE(event_, nullptr);
  }
  void TearDown() override {
    // TearDown also runs after a failed SetUp, when there is no event.
    if (event_ != nullptr) CloseHandle(event_);
  }

  BOOL Duplicate(HANDLE source, HANDLE* target, DWORD options, HANDLE process = nullptr) {
    if (process == nullptr) process = GetCurrentProcess();
    return DuplicateHandle(process, source, process, target, 0, FALSE, options);
  }

  HANDLE event_ = nullptr;
};

TEST_F(DuplicateHandleTest, BothHandlesNameTheSameObject) {
  HANDLE duplicate = nullptr;
  ASSERT_TRUE(Duplicate(event_, &duplicate, DUPLICATE_SAME_ACCESS));
  EXPECT_NE(duplicate, event_);
  EXPECT_TRUE(SetEvent(duplicate));
  EXPECT_EQ(WaitForSingleObject(event_, 0), WAIT_OBJECT_0);
  // The object must survive this, kept alive by the duplicate.
  EXPECT_TRUE(CloseHandle(event_));
  event_ = duplicate;
  EXPECT_TRUE(ResetEvent(duplicate));
  EXPECT_EQ(WaitForSingleObject(duplicate, 0), WAIT_TIMEOUT);
}

TEST_F(DuplicateHandleTest, CloseSourceClosesTheSource) {
  HANDLE duplicate = nullptr;
  ASSERT_TRUE(Duplicate(event_, &duplicate, DUPLICATE_SAME_ACCESS | DUPLICATE_CLOSE_SOURCE));
  // Wine hands out the value it has just freed.
  if (duplicate != event_) {
    // Only a different value can show that the source is closed; an equal one now names the
    // duplicate.
    SetLastError(kUnusedError);
    EXPECT_FALSE(SetEvent(event_));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  }
  event_ = duplicate;
  EXPECT_TRUE(SetEvent(duplicate));
  EXPECT_EQ(WaitForSingleObject(duplicate, 0), WAIT_OBJECT_0);
}

TEST_F(DuplicateHandleTest, BadHandlesAreRejected) {
  HANDLE closed = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  CloseHandle(closed);
  for (HANDLE source : {HANDLE{nullptr}, closed}) {
    SCOPED_TRACE(source);
    HANDLE duplicate = nullptr;
    SetLastError(kUnusedError);
    EXPECT_FALSE(Duplicate(source, &duplicate, DUPLICATE_SAME_ACCESS));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  }
  HANDLE duplicate = nullptr;
  SetLastError(kUnusedError);
  // The event is a valid handle but not a process, so it is refused in that role.
  EXPECT_FALSE(Duplicate(event_, &duplicate, DUPLICATE_SAME_ACCESS, event_));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

}  // namespace
