/*
 * Checks the callback set by PlatformSetThreadExitCallback, which must run once on an ending
 * thread while that thread's TLS values can still be read. RunThreadStoring puts a record and a
 * pointer into two TLS slots on a new thread, and RecordThreadExit writes what it finds there back
 * into the record. The thread is joined before the test reads the record, so no lock is needed.
 */
#include <thread>

#include "gtest/gtest.h"
#include "platform/thread_exit.h"
#include "platform/win32.h"

namespace {

// What the exit callback saw on a thread that stored this record in
// `record_index` and the record's own `other` pointer in `other_index`.
struct ExitRecord {
  int calls = 0;
  void* other_seen = nullptr;
  int other = 0;
};

// Global because the callback takes no argument and must find its slots by itself.
DWORD record_index = TLS_OUT_OF_INDEXES;
DWORD other_index = TLS_OUT_OF_INDEXES;

void RecordThreadExit() {
  auto* record = static_cast<ExitRecord*>(TlsGetValue(record_index));
  if (record == nullptr) return;
  ++record->calls;
  record->other_seen = TlsGetValue(other_index);
}

class ThreadExitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    record_index = TlsAlloc();
    other_index = TlsAlloc();
    ASSERT_NE(record_index, TLS_OUT_OF_INDEXES);
    ASSERT_NE(other_index, TLS_OUT_OF_INDEXES);
  }
  void TearDown() override {
    // Removed before the slots are freed, since RecordThreadExit reads both.
    PlatformSetThreadExitCallback(nullptr);
    TlsFree(other_index);
    TlsFree(record_index);
  }

  static void RunThreadStoring(ExitRecord* record) {
    std::thread([record] {
      TlsSetValue(record_index, record);
      TlsSetValue(other_index, &record->other);
    }).join();
  }
};

TEST_F(ThreadExitTest, CallbackRunsOnceOnTheEndingThreadWithItsValues) {
  PlatformSetThreadExitCallback(RecordThreadExit);
  ExitRecord record;
  RunThreadStoring(&record);
  EXPECT_EQ(record.calls, 1);
  EXPECT_EQ(record.other_seen, &record.other);
}

TEST_F(ThreadExitTest, EachEndingThreadIsNotified) {
  PlatformSetThreadExitCallback(RecordThreadExit);
  ExitRecord first;
  ExitRecord second;
  RunThreadStoring(&first);
  RunThreadStoring(&second);
  EXPECT_EQ(first.calls, 1);
  EXPECT_EQ(second.calls, 1);
}

TEST_F(ThreadExitTest, NullCallbackTurnsTheNotificationOff) {
  PlatformSetThreadExitCallback(RecordThreadExit);
  PlatformSetThreadExitCallback(nullptr);
  ExitRecord record;
  RunThreadStoring(&record);
  EXPECT_EQ(record.calls, 0);
}

}  // namespace
