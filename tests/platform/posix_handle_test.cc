// The handle table behind every kind of kernel object of the emulation.
#ifndef _WIN32

#include <memory>

#include "gtest/gtest.h"
#include "platform/posix/handle.h"
#include "platform/win32.h"

namespace {

// A last error set before a call under test; finding another code afterwards proves that the call
// itself set it.
constexpr DWORD kUnusedError = 0x1234;

// Counts the calls of Close and returns a chosen result, so that a test sees when the table closes
// an object and what CloseHandle makes of the answer.
class CountingObject : public platform::HandleObject {
 public:
  CountingObject(platform::HandleKind kind, BOOL result, int* closes)
      : HandleObject(kind), result_(result), closes_(closes) {}

  BOOL Close() override {
    ++*closes_;
    if (!result_) SetLastError(ERROR_BROKEN_PIPE);
    return result_;
  }

 private:
  const BOOL result_;
  // Borrowed from the test, whose counter must live until the last handle is closed.
  int* const closes_;
};

HANDLE InsertCounting(platform::HandleKind kind, BOOL result, int* closes) {
  return platform::InsertHandle(std::make_shared<CountingObject>(kind, result, closes));
}

TEST(HandleTest, LookupFindsTheObjectOfItsKindOnly) {
  int closes = 0;
  HANDLE handle = InsertCounting(platform::HandleKind::kEvent, TRUE, &closes);
  ASSERT_NE(handle, nullptr);
  EXPECT_NE(handle, INVALID_HANDLE_VALUE);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(handle) % 4, 0u);
  EXPECT_NE(platform::LookupHandle(handle, platform::HandleKind::kEvent), nullptr);
  SetLastError(kUnusedError);
  EXPECT_EQ(platform::LookupHandle(handle, platform::HandleKind::kFile), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_TRUE(CloseHandle(handle));
}

TEST(HandleTest, CloseHandleClosesOnceAndWithdrawsTheValue) {
  int closes = 0;
  HANDLE handle = InsertCounting(platform::HandleKind::kThread, TRUE, &closes);
  EXPECT_TRUE(CloseHandle(handle));
  EXPECT_EQ(closes, 1);
  SetLastError(kUnusedError);
  // The second close must fail in the table without reaching the object, so the count stays at 1.
  EXPECT_FALSE(CloseHandle(handle));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_EQ(platform::LookupHandle(handle, platform::HandleKind::kThread), nullptr);
  EXPECT_EQ(closes, 1);
}

TEST(HandleTest, FailingCloseIsReported) {
  int closes = 0;
  HANDLE handle = InsertCounting(platform::HandleKind::kFile, FALSE, &closes);
  SetLastError(kUnusedError);
  EXPECT_FALSE(CloseHandle(handle));
  EXPECT_EQ(GetLastError(), ERROR_BROKEN_PIPE);
  EXPECT_EQ(closes, 1);
}

TEST(HandleTest, LookedUpObjectOutlivesItsHandle) {
  int closes = 0;
  HANDLE handle = InsertCounting(platform::HandleKind::kEvent, TRUE, &closes);
  // The shared pointer keeps the object's memory valid after CloseHandle, so code that has looked
  // an object up can go on using it while the handle is closed elsewhere.
  std::shared_ptr<platform::HandleObject> object =
      platform::LookupHandle(handle, platform::HandleKind::kEvent);
  EXPECT_TRUE(CloseHandle(handle));
  EXPECT_EQ(object->kind(), platform::HandleKind::kEvent);
}

TEST(HandleTest, ObjectIsClosedWithItsLastHandle) {
  int closes = 0;
  HANDLE first = InsertCounting(platform::HandleKind::kFile, TRUE, &closes);
  HANDLE second = nullptr;
  ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), first, GetCurrentProcess(), &second, 0, FALSE,
                              DUPLICATE_SAME_ACCESS));
  EXPECT_TRUE(CloseHandle(first));
  // Two handles now name one object: closing the first only withdraws that value, and Close waits
  // for the second.
  EXPECT_EQ(closes, 0);
  EXPECT_NE(platform::LookupHandle(second, platform::HandleKind::kFile), nullptr);
  EXPECT_TRUE(CloseHandle(second));
  EXPECT_EQ(closes, 1);
}

TEST(HandleTest, ClosedValuesAreReused) {
  int closes = 0;
  HANDLE first = InsertCounting(platform::HandleKind::kEvent, TRUE, &closes);
  EXPECT_TRUE(CloseHandle(first));
  HANDLE second = InsertCounting(platform::HandleKind::kEvent, TRUE, &closes);
  // A freed value is handed out again at once, so a handle kept after its close may name a
  // different object.
  EXPECT_EQ(second, first);
  EXPECT_TRUE(CloseHandle(second));
}

}  // namespace

#endif  // _WIN32
