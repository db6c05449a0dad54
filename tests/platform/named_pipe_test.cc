// Named pipes over both ends, with overlapped I/O as the library does it:
// the real API's (Windows, Wine). On Linux the pipe channels and the pipe
// listener have their own tests (tests/foundation/io, tests/agent).
#ifdef _WIN32

#include <string.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "pipe_support.h"
#include "platform/win32.h"

namespace {

// Put in the last error before a call under test, so that the code found afterwards was set by
// that call and not left by an earlier one.
constexpr DWORD kUnusedError = 0x1234;

// One server instance and, once Connect ran, its client.
class NamedPipeTest : public PipeTest {
 protected:
  // Each test starts with one listening instance and no client. Tests that need a new pair close
  // both ends and create another server under the same name_.
  void SetUp() override {
    PipeTest::SetUp();
    name_ = UniquePipeName(::testing::UnitTest::GetInstance()->current_test_info()->name());
    server_ = CreateServer(name_);
    ASSERT_NE(server_, INVALID_HANDLE_VALUE) << GetLastError();
  }

  void TearDown() override {
    CloseIfOpen(&client_);
    CloseIfOpen(&server_);
    PipeTest::TearDown();
  }

  // Resetting the handle makes a second call do nothing, so a test may close an end itself and
  // TearDown still runs correctly. CreateNamedPipeW and CreateFileW both report failure with this
  // same value.
  static void CloseIfOpen(HANDLE* handle) {
    if (*handle != INVALID_HANDLE_VALUE) CloseHandle(*handle);
    *handle = INVALID_HANDLE_VALUE;
  }

  // The client opens the pipe; the server's ConnectNamedPipe then finds it.
  void Connect() {
    // Overwrites client_ without closing it, so a test that connects again has to close the old
    // client first.
    client_ = OpenClient(name_);
    ASSERT_NE(client_, INVALID_HANDLE_VALUE) << GetLastError();
    Overlapped connect;
    SetLastError(kUnusedError);
    // FALSE is the good outcome here: the client came before the call, so nothing is left pending
    // and the record may go out of scope on return.
    ASSERT_FALSE(ConnectNamedPipe(server_, connect.get()));
    ASSERT_EQ(GetLastError(), ERROR_PIPE_CONNECTED);
  }

  // A write that completes at once, as small writes do.
  static void WriteNow(HANDLE pipe, const std::string& bytes) {
    // The record and the bytes have to outlive the transfer. The TRUE asserted below means it has
    // already ended, so both may be released when this returns.
    Overlapped write;
    DWORD written = 0;
    ASSERT_TRUE(
        WriteFile(pipe, bytes.data(), static_cast<DWORD>(bytes.size()), &written, write.get()))
        << GetLastError();
    EXPECT_EQ(written, bytes.size());
    EXPECT_TRUE(write.IsSet());
  }

  // Reads what one overlapped read gives, waiting for it.
  static std::string ReadSome(HANDLE pipe, DWORD size) {
    // size is only an upper limit: a byte pipe hands over what is there instead of filling the
    // buffer. With "ping" waiting, a read of 16 gives count 4, and the string is cut to that.
    std::string bytes(size, '\0');
    Overlapped read;
    DWORD count = 0;
    if (!ReadFile(pipe, &bytes[0], size, &count, read.get())) {
      EXPECT_EQ(GetLastError(), ERROR_IO_PENDING);
      EXPECT_TRUE(GetOverlappedResult(pipe, read.get(), &count, TRUE)) << GetLastError();
    }
    bytes.resize(count);
    return bytes;
  }

  // A read that must fail at once; gives its error.
  static DWORD FailedReadError(HANDLE pipe) {
    char byte;
    Overlapped read;
    // Starts at a value no one-byte read could give, so the check for 0 shows that the failing
    // call wrote the count.
    DWORD count = 77;
    SetLastError(kUnusedError);
    EXPECT_FALSE(ReadFile(pipe, &byte, 1, &count, read.get()));
    EXPECT_EQ(count, 0u);
    return GetLastError();
  }

  // The write counterpart of FailedReadError: a one-byte write that has to be refused at once,
  // with its count set to 0. The caller compares the error returned.
  static DWORD FailedWriteError(HANDLE pipe) {
    Overlapped write;
    DWORD count = 77;
    SetLastError(kUnusedError);
    EXPECT_FALSE(WriteFile(pipe, "x", 1, &count, write.get()));
    EXPECT_EQ(count, 0u);
    return GetLastError();
  }

  WideText name_;
  // INVALID_HANDLE_VALUE stands for "no handle" in both members; CloseIfOpen and TearDown rely on
  // it.
  HANDLE server_ = INVALID_HANDLE_VALUE;
  HANDLE client_ = INVALID_HANDLE_VALUE;
};

TEST_F(NamedPipeTest, MissingPipeIsFileNotFound) {
  SetLastError(kUnusedError);
  EXPECT_EQ(OpenClient(UniquePipeName("missing")), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST_F(NamedPipeTest, ServerNeedsAPipeName) {
  SetLastError(kUnusedError);
  EXPECT_EQ(CreateServer(Widen("C:\\pipe")), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_NAME);
}

TEST_F(NamedPipeTest, BytesTravelBothWays) {
  ASSERT_NO_FATAL_FAILURE(Connect());
  WriteNow(client_, "ping");
  EXPECT_EQ(ReadSome(server_, 16), "ping");
  WriteNow(server_, "pong!");
  // A byte pipe keeps no message boundaries: the five bytes of one write come out as three and
  // then two, with the rest kept for the next read.
  EXPECT_EQ(ReadSome(client_, 3), "pon");
  EXPECT_EQ(ReadSome(client_, 16), "g!");
}

TEST_F(NamedPipeTest, PendingConnectEndsWhenTheClientComes) {
  Overlapped connect;
  SetLastError(kUnusedError);
  EXPECT_FALSE(ConnectNamedPipe(server_, connect.get()));
  EXPECT_EQ(GetLastError(), ERROR_IO_PENDING);
  // The record's event was created signalled, so finding it reset shows that starting the connect
  // cleared it. Without that, the wait further down would return before any client came.
  EXPECT_FALSE(connect.IsSet());
  DWORD count;
  SetLastError(kUnusedError);
  // The last argument FALSE asks without waiting, so an operation still under way gives
  // ERROR_IO_INCOMPLETE. The count means nothing for a connect.
  EXPECT_FALSE(GetOverlappedResult(server_, connect.get(), &count, FALSE));
  EXPECT_EQ(GetLastError(), ERROR_IO_INCOMPLETE);

  client_ = OpenClient(name_);
  ASSERT_NE(client_, INVALID_HANDLE_VALUE) << GetLastError();
  EXPECT_EQ(WaitForSingleObject(connect.event(), INFINITE), WAIT_OBJECT_0);
  EXPECT_TRUE(GetOverlappedResult(server_, connect.get(), &count, FALSE)) << GetLastError();
  WriteNow(server_, "hello");
  EXPECT_EQ(ReadSome(client_, 16), "hello");
}

// Without a record the calls wait for the end, however long the transfer.
TEST_F(NamedPipeTest, TransfersWithoutARecordWaitForTheirEnd) {
  ASSERT_NO_FATAL_FAILURE(Connect());
  std::string sent(1 << 20, 's');
  // 1 MiB goes through a pipe created with a 1000-byte output buffer, so the write can block until
  // the client reads. On a single thread the read loop below would then never start.
  std::thread writer([&] {
    DWORD written = 0;
    EXPECT_TRUE(WriteFile(server_, sent.data(), static_cast<DWORD>(sent.size()), &written, nullptr))
        << GetLastError();
    EXPECT_EQ(written, sent.size());
  });
  std::string received;
  while (received.size() < sent.size()) {
    char buffer[65536];
    DWORD count = 0;
    ASSERT_TRUE(ReadFile(client_, buffer, sizeof buffer, &count, nullptr)) << GetLastError();
    received.append(buffer, count);
  }
  writer.join();
  EXPECT_EQ(received, sent);
}

// However the reader waits, the peer's write completes the pending read.
TEST_F(NamedPipeTest, PendingReadEndsWithTheOtherEndsWrite) {
  enum class Waiter { kWaitFunction, kWaitingResult };
  for (Waiter waiter : {Waiter::kWaitFunction, Waiter::kWaitingResult}) {
    SCOPED_TRACE(static_cast<int>(waiter));
    // Each round gets a new pair. The client is closed as well, because Connect overwrites
    // client_.
    CloseIfOpen(&client_);
    CloseIfOpen(&server_);
    server_ = CreateServer(name_);
    ASSERT_NO_FATAL_FAILURE(Connect());
    char buffer[16] = {};
    Overlapped read;
    DWORD count = 77;
    SetLastError(kUnusedError);
    EXPECT_FALSE(ReadFile(client_, buffer, sizeof buffer, &count, read.get()));
    EXPECT_EQ(GetLastError(), ERROR_IO_PENDING);
    // A short wait that has to run out: nothing was sent, so the event stays reset and the read
    // stays pending.
    EXPECT_EQ(WaitForSingleObject(read.event(), 20), static_cast<DWORD>(WAIT_TIMEOUT));
    SetLastError(kUnusedError);
    EXPECT_FALSE(GetOverlappedResult(client_, read.get(), &count, FALSE));
    EXPECT_EQ(GetLastError(), ERROR_IO_INCOMPLETE);
    EXPECT_FALSE(HasOverlappedIoCompleted(read.get()));

    WriteNow(server_, "abc");
    if (waiter == Waiter::kWaitFunction) {
      EXPECT_EQ(WaitForSingleObject(read.event(), INFINITE), WAIT_OBJECT_0);
      EXPECT_TRUE(GetOverlappedResult(client_, read.get(), &count, FALSE)) << GetLastError();
    } else {
      // With TRUE the call itself waits on the record's event. That event is manual-reset, so it
      // is still set afterwards.
      EXPECT_TRUE(GetOverlappedResult(client_, read.get(), &count, TRUE)) << GetLastError();
      EXPECT_TRUE(read.IsSet());
    }
    EXPECT_TRUE(HasOverlappedIoCompleted(read.get()));
    EXPECT_EQ(std::string(buffer, count), "abc");
  }
}

TEST_F(NamedPipeTest, ReadOfNothingWaitsForBytesAndTakesNone) {
  ASSERT_NO_FATAL_FAILURE(Connect());
  Overlapped read;
  DWORD count = 77;
  SetLastError(kUnusedError);
  // A read of zero bytes still pends on an empty pipe, which makes it a way to learn of arriving
  // data without giving a buffer. The "z" ends it with count 0 and stays in the pipe for the next
  // read.
  EXPECT_FALSE(ReadFile(client_, nullptr, 0, &count, read.get()));
  EXPECT_EQ(GetLastError(), ERROR_IO_PENDING);
  WriteNow(server_, "z");
  EXPECT_TRUE(GetOverlappedResult(client_, read.get(), &count, TRUE)) << GetLastError();
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(ReadSome(client_, 4), "z");
}

// The peer's close ends the stream after the bytes it sent; reads then fail
// with ERROR_BROKEN_PIPE, at once or when pending.
TEST_F(NamedPipeTest, ReadAfterThePeerClosedIsBrokenPipe) {
  const struct {
    bool serverCloses;
    bool readPendsFirst;
  } cases[] = {{true, false}, {true, true}, {false, false}, {false, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "server closes " << c.serverCloses << " pending " << c.readPendsFirst);
    // The first round uses the server from SetUp; later rounds find it closed by the end of the
    // previous one and create their own.
    if (server_ == INVALID_HANDLE_VALUE) server_ = CreateServer(name_);
    ASSERT_NE(server_, INVALID_HANDLE_VALUE);
    ASSERT_NO_FATAL_FAILURE(Connect());
    // A reference, so that CloseIfOpen clears the fixture's own member and the handle is not
    // closed a second time at the end of the round.
    HANDLE& closing = c.serverCloses ? server_ : client_;
    HANDLE reader = c.serverCloses ? client_ : server_;
    char byte;
    Overlapped read;
    DWORD count = 77;
    if (c.readPendsFirst) {
      ASSERT_FALSE(ReadFile(reader, &byte, 1, &count, read.get()));
      ASSERT_EQ(GetLastError(), ERROR_IO_PENDING);
      CloseIfOpen(&closing);
      EXPECT_EQ(WaitForSingleObject(read.event(), INFINITE), WAIT_OBJECT_0);
      SetLastError(kUnusedError);
      EXPECT_FALSE(GetOverlappedResult(reader, read.get(), &count, FALSE));
      EXPECT_EQ(GetLastError(), ERROR_BROKEN_PIPE);
    } else {
      // Bytes written before the close are still delivered, so the first read gives "last" and
      // only the next one reports the broken pipe.
      WriteNow(closing, "last");
      CloseIfOpen(&closing);
      EXPECT_EQ(ReadSome(reader, 16), "last");
    }
    EXPECT_EQ(FailedReadError(reader), ERROR_BROKEN_PIPE);
    CloseIfOpen(&client_);
    CloseIfOpen(&server_);
  }
}

// Windows reports a write to a pipe whose other end is closed as
// ERROR_NO_DATA ("The pipe is being closed").
TEST_F(NamedPipeTest, WriteAfterThePeerClosedIsNoData) {
  ASSERT_NO_FATAL_FAILURE(Connect());
  CloseIfOpen(&server_);
  EXPECT_EQ(FailedWriteError(client_), ERROR_NO_DATA);
}

TEST_F(NamedPipeTest, LargeWritePendsUntilTheReaderTakesEverything) {
  ASSERT_NO_FATAL_FAILURE(Connect());
  std::vector<char> sent(4 << 20);
  // The values shift by one every 4096 bytes, so neighbouring blocks differ and a lost or swapped
  // one shows: index 0 holds 0, while index 4096 holds 28672 + 1, which is 1 in the low byte.
  for (size_t i = 0; i < sent.size(); ++i) sent[i] = static_cast<char>(i * 7 + i / 4096);
  Overlapped write;
  DWORD written = 77;
  SetLastError(kUnusedError);
  ASSERT_FALSE(
      WriteFile(client_, sent.data(), static_cast<DWORD>(sent.size()), &written, write.get()));
  ASSERT_EQ(GetLastError(), ERROR_IO_PENDING);
  EXPECT_FALSE(write.IsSet());

  // Until the write ends, sent and its record belong to the system and must be neither changed nor
  // freed. Draining 4 MiB in reads of at most 100000 bytes takes at least 42 rounds.
  std::vector<char> received;
  while (received.size() < sent.size()) {
    std::string bytes = ReadSome(server_, 100000);
    ASSERT_FALSE(bytes.empty());
    received.insert(received.end(), bytes.begin(), bytes.end());
  }
  EXPECT_TRUE(GetOverlappedResult(client_, write.get(), &written, TRUE)) << GetLastError();
  EXPECT_EQ(written, sent.size());
  EXPECT_TRUE(received == sent);
}

// Closing the handle on another thread ends the transfer that waits on it,
// and sets its event; the result is still there for the record.
TEST_F(NamedPipeTest, CloseFromAnotherThreadEndsAPendingTransfer) {
  // More than any pipe buffers, so that the write waits for a reader.
  std::vector<char> bytes(4 << 20);
  for (bool reading : {true, false}) {
    SCOPED_TRACE(reading ? "read" : "write");
    CloseIfOpen(&server_);
    server_ = CreateServer(name_);
    ASSERT_NO_FATAL_FAILURE(Connect());
    Overlapped transfer;
    DWORD count = 77;
    DWORD size = static_cast<DWORD>(bytes.size());
    // Both directions pend for different reasons: the read because the server has sent nothing,
    // the write because 4 MiB does not fit in the pipe.
    ASSERT_FALSE(reading ? ReadFile(client_, bytes.data(), size, &count, transfer.get())
                         : WriteFile(client_, bytes.data(), size, &count, transfer.get()));
    ASSERT_EQ(GetLastError(), ERROR_IO_PENDING);
    HANDLE pipe = client_;
    // Cleared before the close so that TearDown does not close the same handle again. The copy in
    // pipe keeps the value for the checks below.
    client_ = INVALID_HANDLE_VALUE;
    std::thread closer([pipe] { EXPECT_TRUE(CloseHandle(pipe)); });
    EXPECT_EQ(WaitForSingleObject(transfer.event(), INFINITE), WAIT_OBJECT_0);
    closer.join();
    SetLastError(kUnusedError);
    EXPECT_FALSE(GetOverlappedResult(pipe, transfer.get(), &count, TRUE));
    EXPECT_EQ(GetLastError(), ERROR_BROKEN_PIPE);
    EXPECT_EQ(FailedReadError(pipe), ERROR_INVALID_HANDLE);
  }
}

TEST_F(NamedPipeTest, CancelledReadEndsWithOperationAborted) {
  ASSERT_NO_FATAL_FAILURE(Connect());
  enum class Cancel { kThatRecord, kAllOfTheHandle, kThisThreads };
  // One connection serves all three rounds, since a cancel ends the read and not the pipe. The
  // exchange after the loop confirms that.
  for (Cancel cancel : {Cancel::kThatRecord, Cancel::kAllOfTheHandle, Cancel::kThisThreads}) {
    SCOPED_TRACE(static_cast<int>(cancel));
    char byte;
    Overlapped read;
    DWORD count = 77;
    ASSERT_FALSE(ReadFile(client_, &byte, 1, &count, read.get()));
    ASSERT_EQ(GetLastError(), ERROR_IO_PENDING);
    switch (cancel) {
      case Cancel::kThatRecord:
        EXPECT_TRUE(CancelIoEx(client_, read.get()));
        break;
      case Cancel::kAllOfTheHandle:
        EXPECT_TRUE(CancelIoEx(client_, nullptr));
        break;
      case Cancel::kThisThreads:
        // CancelIo reaches only transfers started by the calling thread, which works here because
        // this thread issued the read. CancelIoEx has no such limit.
        EXPECT_TRUE(CancelIo(client_));
        break;
    }
    SetLastError(kUnusedError);
    // A cancel only asks for the end, so this waits for it; until then the system may still write
    // to byte and to the record.
    EXPECT_FALSE(GetOverlappedResult(client_, read.get(), &count, TRUE));
    EXPECT_EQ(GetLastError(), ERROR_OPERATION_ABORTED);
    EXPECT_TRUE(read.IsSet());
    SetLastError(kUnusedError);
    // The read has already ended, so a second cancel finds nothing to act on and fails with
    // ERROR_NOT_FOUND.
    EXPECT_FALSE(CancelIoEx(client_, read.get()));
    EXPECT_EQ(GetLastError(), ERROR_NOT_FOUND);
  }
  WriteNow(server_, "still open");
  EXPECT_EQ(ReadSome(client_, 32), "still open");
}

// A listening instance has no client yet; a disconnected one has lost it
// until it connects again.
TEST_F(NamedPipeTest, InstanceWithoutClientRefusesTransfers) {
  Overlapped read;
  char byte;
  EXPECT_FALSE(ReadFile(server_, &byte, 1, nullptr, read.get()));
  EXPECT_FALSE(read.IsSet()) << "a transfer that fails at once leaves its event reset";
  EXPECT_EQ(FailedReadError(server_), ERROR_PIPE_LISTENING);
  EXPECT_EQ(FailedWriteError(server_), ERROR_PIPE_LISTENING);
  ASSERT_NO_FATAL_FAILURE(Connect());
  ASSERT_TRUE(DisconnectNamedPipe(server_));
  EXPECT_EQ(FailedReadError(server_), ERROR_PIPE_NOT_CONNECTED);
  EXPECT_EQ(FailedWriteError(server_), ERROR_PIPE_NOT_CONNECTED);
  // The disconnect left this client handle open but useless. It is closed here because client_ is
  // about to take the new connection.
  CloseIfOpen(&client_);

  Overlapped connect;
  SetLastError(kUnusedError);
  // The same instance listens again after the disconnect, without being created anew, and pends
  // because no client has come yet.
  EXPECT_FALSE(ConnectNamedPipe(server_, connect.get()));
  EXPECT_EQ(GetLastError(), ERROR_IO_PENDING);
  client_ = OpenClient(name_);
  ASSERT_NE(client_, INVALID_HANDLE_VALUE) << GetLastError();
  DWORD count;
  EXPECT_TRUE(GetOverlappedResult(server_, connect.get(), &count, TRUE)) << GetLastError();
  WriteNow(client_, "again");
  EXPECT_EQ(ReadSome(server_, 16), "again");
}

TEST_F(NamedPipeTest, InstancesOfOneNameServeOneClientEach) {
  constexpr int kInstances = 3;
  // The first entry is the fixture's own server, which TearDown closes. That is why the cleanup at
  // the end closes servers only from index 1.
  HANDLE servers[kInstances] = {server_};
  for (int i = 1; i < kInstances; ++i) {
    servers[i] = CreateServer(name_);
    ASSERT_NE(servers[i], INVALID_HANDLE_VALUE) << GetLastError();
  }
  HANDLE clients[kInstances];
  for (HANDLE& client : clients) {
    client = OpenClient(name_);
    ASSERT_NE(client, INVALID_HANDLE_VALUE) << GetLastError();
  }
  std::set<std::string> sent;
  std::set<std::string> received;
  for (int i = 0; i < kInstances; ++i) {
    std::string bytes = "client " + std::to_string(i);
    WriteNow(clients[i], bytes);
    sent.insert(bytes);
  }
  for (HANDLE server : servers) {
    Overlapped connect;
    DWORD count;
    // The clients are all open by now, so ERROR_PIPE_CONNECTED is the likely answer; a connect
    // that succeeds or pends is accepted too.
    if (!ConnectNamedPipe(server, connect.get())) {
      if (GetLastError() == ERROR_IO_PENDING) {
        EXPECT_TRUE(GetOverlappedResult(server, connect.get(), &count, TRUE));
      } else {
        EXPECT_EQ(GetLastError(), ERROR_PIPE_CONNECTED);
      }
    }
    received.insert(ReadSome(server, 64));
  }
  // Compared as sets, because which instance serves which client is not fixed; what counts is that
  // each message arrived.
  EXPECT_EQ(received, sent);
  for (int i = 0; i < kInstances; ++i) {
    CloseHandle(clients[i]);
    if (i > 0) CloseHandle(servers[i]);
  }
}

TEST_F(NamedPipeTest, InstancesStopAtTheirMaximum) {
  WideText name = UniquePipeName("limited");
  // The limit of 2 counts instances of this name alone, so the fixture's server, under another
  // name, takes up no place.
  HANDLE first = CreateServer(name, 0, 2);
  HANDLE second = CreateServer(name, 0, 2);
  ASSERT_NE(first, INVALID_HANDLE_VALUE);
  ASSERT_NE(second, INVALID_HANDLE_VALUE);
  SetLastError(kUnusedError);
  EXPECT_EQ(CreateServer(name, 0, 2), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_PIPE_BUSY);
  CloseHandle(second);
  second = CreateServer(name, 0, 2);
  EXPECT_NE(second, INVALID_HANDLE_VALUE) << "a closed instance makes room";
  CloseHandle(second);
  CloseHandle(first);
}

TEST_F(NamedPipeTest, FirstInstanceIsRefusedWhileTheNameHasOne) {
  if (RunsUnderWine()) GTEST_SKIP() << "Wine ignores FILE_FLAG_FIRST_PIPE_INSTANCE";
  SetLastError(kUnusedError);
  // The server from SetUp already holds the name, so the flag makes this creation fail. Once that
  // instance is closed, the same call succeeds.
  EXPECT_EQ(CreateServer(name_, FILE_FLAG_FIRST_PIPE_INSTANCE), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  CloseIfOpen(&server_);
  server_ = CreateServer(name_, FILE_FLAG_FIRST_PIPE_INSTANCE);
  EXPECT_NE(server_, INVALID_HANDLE_VALUE) << "the name is free again: " << GetLastError();
  ASSERT_NO_FATAL_FAILURE(Connect());
}

TEST_F(NamedPipeTest, CallsOnOtherHandlesAreInvalidHandle) {
  Overlapped overlapped;
  HANDLE closed = CreateServer(UniquePipeName("closed"));
  ASSERT_TRUE(CloseHandle(closed));
  // Two kinds of wrong handle give the same error: an open one that is an event and not a pipe,
  // and one that was a pipe until it was closed.
  for (HANDLE handle : {overlapped.event(), closed}) {
    EXPECT_EQ(FailedReadError(handle), ERROR_INVALID_HANDLE);
    EXPECT_EQ(FailedWriteError(handle), ERROR_INVALID_HANDLE);
  }
}

}  // namespace

#endif  // _WIN32
