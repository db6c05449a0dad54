// When pending overlapped transfers end: whoever waits, however briefly, and
// in the order they were started. The real API's (Windows, Wine).
#ifdef _WIN32

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "pipe_support.h"
#include "platform/win32.h"
#include "support/wait.h"

namespace {

// Bounds the waits of the threads below, so that a wait never ended fails.
const DWORD kPatienceMs =
    static_cast<DWORD>(std::chrono::milliseconds(test_agent::kPatience).count());

// A connected pair of pipe ends.
class OverlappedProgressTest : public PipeTest {
 protected:
  void SetUp() override {
    PipeTest::SetUp();
    WideText name = UniquePipeName("progress");
    server_ = CreateServer(name);
    ASSERT_NE(server_, INVALID_HANDLE_VALUE) << GetLastError();
    client_ = OpenClient(name);
    ASSERT_NE(client_, INVALID_HANDLE_VALUE) << GetLastError();
    Overlapped connect;
    ASSERT_FALSE(ConnectNamedPipe(server_, connect.get()));
    ASSERT_EQ(GetLastError(), ERROR_PIPE_CONNECTED);
  }

  void TearDown() override {
    CloseHandle(client_);
    CloseHandle(server_);
    PipeTest::TearDown();
  }

  void Send(const std::string& bytes) {
    Overlapped write;
    DWORD written = 0;
    ASSERT_TRUE(
        WriteFile(server_, bytes.data(), static_cast<DWORD>(bytes.size()), &written, write.get()))
        << GetLastError();
    ASSERT_EQ(written, bytes.size());
  }

  // Starts a read of the client end that must pend.
  void StartRead(char* buffer, DWORD size, Overlapped* read) {
    DWORD count = 77;
    ASSERT_FALSE(ReadFile(client_, buffer, size, &count, read->get()));
    ASSERT_EQ(GetLastError(), ERROR_IO_PENDING);
  }

  // Appends what the server end can read now, without ever waiting: a read
  // that pends is given up at once, and what it took before the cancel
  // counts. False when a read fails.
  bool ReadWithoutWaiting(std::string* received) {
    std::vector<char> buffer(65536);
    for (;;) {
      Overlapped read;
      DWORD count = 0;
      if (ReadFile(server_, buffer.data(), static_cast<DWORD>(buffer.size()), &count, read.get())) {
        received->append(buffer.data(), count);
        continue;
      }
      if (GetLastError() != ERROR_IO_PENDING) {
        ADD_FAILURE() << "read failed: " << GetLastError();
        return false;
      }
      // Fails when the read has ended meanwhile, moved on by another thread.
      if (!CancelIoEx(server_, read.get())) {
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_FOUND));
      }
      if (GetOverlappedResult(server_, read.get(), &count, TRUE)) {
        received->append(buffer.data(), count);
      }
      return true;
    }
  }

  HANDLE server_ = INVALID_HANDLE_VALUE;
  HANDLE client_ = INVALID_HANDLE_VALUE;
};

// A look that does not wait still finds the bytes that arrived for a read
// which has already been found pending once.
TEST_F(OverlappedProgressTest, CheckWithoutWaitingSeesTheArrivedBytes) {
  enum class Check { kWaitOfNoTime, kResultWithoutWait };
  for (Check check : {Check::kWaitOfNoTime, Check::kResultWithoutWait}) {
    SCOPED_TRACE(static_cast<int>(check));
    char buffer[8] = {};
    Overlapped read;
    ASSERT_NO_FATAL_FAILURE(StartRead(buffer, sizeof buffer, &read));
    EXPECT_EQ(WaitForSingleObject(read.event(), 0), static_cast<DWORD>(WAIT_TIMEOUT));
    ASSERT_NO_FATAL_FAILURE(Send("ok"));
    DWORD count = 0;
    if (check == Check::kWaitOfNoTime) {
      EXPECT_EQ(WaitForSingleObject(read.event(), 0), WAIT_OBJECT_0);
      EXPECT_TRUE(HasOverlappedIoCompleted(read.get()));
    }
    EXPECT_TRUE(GetOverlappedResult(client_, read.get(), &count, FALSE)) << GetLastError();
    EXPECT_EQ(std::string(buffer, count), "ok");
  }
}

// A read started later does not take the bytes of one that was pending.
TEST_F(OverlappedProgressTest, ReadsOfOneHandleEndInTheOrderTheyStarted) {
  char first[1] = {};
  Overlapped earlier;
  ASSERT_NO_FATAL_FAILURE(StartRead(first, sizeof first, &earlier));
  ASSERT_NO_FATAL_FAILURE(Send("ab"));
  char second[8] = {};
  Overlapped later;
  DWORD count = 0;
  if (!ReadFile(client_, second, sizeof second, &count, later.get())) {
    ASSERT_EQ(GetLastError(), ERROR_IO_PENDING);
    ASSERT_TRUE(GetOverlappedResult(client_, later.get(), &count, TRUE)) << GetLastError();
  }
  EXPECT_EQ(std::string(second, count), "b");
  ASSERT_TRUE(GetOverlappedResult(client_, earlier.get(), &count, TRUE)) << GetLastError();
  EXPECT_EQ(std::string(first, count), "a");
}

// A thread that was already waiting for something else takes on the write
// whose only waiter gave up: the write goes on while its reader takes the
// bytes without ever waiting.
TEST_F(OverlappedProgressTest, WriteLeftByItsWaiterGoesOnWhileAnotherThreadWaits) {
  HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ASSERT_NE(release, nullptr);
  std::thread bystander([release] { WaitForSingleObject(release, INFINITE); });
  // More than any pipe buffers hold.
  const std::string sent(4 << 20, 'w');
  Overlapped write;
  DWORD count = 0;
  const BOOL written =
      WriteFile(client_, sent.data(), static_cast<DWORD>(sent.size()), &count, write.get());
  const DWORD writeError = GetLastError();
  std::string received;
  if (!written && writeError == ERROR_IO_PENDING) {
    EXPECT_EQ(WaitForSingleObject(write.event(), 0), static_cast<DWORD>(WAIT_TIMEOUT));
    EXPECT_TRUE(test_agent::WaitUntil("every byte written to be read", [&] {
      return !ReadWithoutWaiting(&received) || received.size() >= sent.size();
    }));
  }
  SetEvent(release);
  bystander.join();
  CloseHandle(release);
  ASSERT_FALSE(written);
  ASSERT_EQ(writeError, static_cast<DWORD>(ERROR_IO_PENDING));
  ASSERT_EQ(received.size(), sent.size());
  EXPECT_TRUE(GetOverlappedResult(client_, write.get(), &count, TRUE)) << GetLastError();
  EXPECT_EQ(count, sent.size());
}

// A wait for any of a plain event and a pending read's event ends with
// whichever comes first; the plain one leaves the read pending.
TEST_F(OverlappedProgressTest, WaitForAnyOfAPlainEventAndAReadsEvent) {
  enum class First { kPlainEvent, kBytes };
  for (First first : {First::kPlainEvent, First::kBytes}) {
    SCOPED_TRACE(static_cast<int>(first));
    HANDLE plain = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    ASSERT_NE(plain, nullptr);
    char buffer[8] = {};
    Overlapped read;
    ASSERT_NO_FATAL_FAILURE(StartRead(buffer, sizeof buffer, &read));
    DWORD result = WAIT_FAILED;
    std::thread waiter([&] {
      HANDLE both[] = {plain, read.event()};
      result = WaitForMultipleObjects(2, both, FALSE, kPatienceMs);
    });
    if (first == First::kPlainEvent) {
      ASSERT_TRUE(SetEvent(plain));
    } else {
      ASSERT_NO_FATAL_FAILURE(Send("ok"));
    }
    waiter.join();
    DWORD count = 0;
    if (first == First::kPlainEvent) {
      EXPECT_EQ(result, WAIT_OBJECT_0);
      EXPECT_FALSE(read.IsSet());
      ASSERT_NO_FATAL_FAILURE(Send("ok"));
    } else {
      EXPECT_EQ(result, WAIT_OBJECT_0 + 1);
      EXPECT_EQ(WaitForSingleObject(plain, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    }
    EXPECT_TRUE(GetOverlappedResult(client_, read.get(), &count, TRUE)) << GetLastError();
    EXPECT_EQ(std::string(buffer, count), "ok");
    CloseHandle(plain);
  }
}

// A thread that waits for an event before a read takes it as its record's
// event wakes when the read ends, which nobody else waits for.
TEST_F(OverlappedProgressTest, WaitBegunBeforeAReadTookItsEventEndsWithTheRead) {
  HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ASSERT_NE(event, nullptr);
  DWORD result = WAIT_FAILED;
  std::thread waiter([&] { result = WaitForSingleObject(event, kPatienceMs); });
  OVERLAPPED read = {};
  read.hEvent = event;
  char buffer[8] = {};
  DWORD count = 0;
  const BOOL started = ReadFile(client_, buffer, sizeof buffer, &count, &read);
  const DWORD startError = GetLastError();
  ASSERT_NO_FATAL_FAILURE(Send("ok"));
  waiter.join();
  EXPECT_FALSE(started);
  EXPECT_EQ(startError, static_cast<DWORD>(ERROR_IO_PENDING));
  EXPECT_EQ(result, WAIT_OBJECT_0);
  EXPECT_TRUE(HasOverlappedIoCompleted(&read));
  EXPECT_TRUE(GetOverlappedResult(client_, &read, &count, FALSE)) << GetLastError();
  EXPECT_EQ(std::string(buffer, count), "ok");
  CloseHandle(event);
}

}  // namespace

#endif  // _WIN32
