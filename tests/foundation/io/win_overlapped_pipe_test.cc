// The transfers of the Windows pipe channels on an overlapped handle: the
// count of the calls inside that keeps the handle, and what a Close from
// another thread does to a transfer that waits.
#include <gtest/gtest.h>

#if defined(_WIN32)
#include <cstdint>
#include <thread>

#include "foundation/io/win/overlapped_pipe.h"
#include "foundation/system/sys_error.h"
#include "foundation/thread/to_milliseconds.h"
#include "pipe_server.h"
#include "platform/win32.h"
#include "support/wait.h"

namespace rzfoundation {
namespace io {
namespace {

bool IsOpen(HANDLE handle) {
  DWORD flags = 0;
  return ::GetHandleInformation(handle, &flags) != FALSE;
}

// The code of the system error that call raises, 0 for none.
template <class Call>
std::uint32_t RaisedCode(Call call) {
  try {
    call();
  } catch (const system::RZSysError& error) {
    return static_cast<std::uint32_t>(error.Code());
  }
  return 0;
}

// A client end of the server's pipe taken over by the pipe under test.
class OverlappedPipeTest : public ::testing::Test {
 protected:
  OverlappedPipeTest()
      : handle_(::CreateFileW(server_.Name()->GetUTF16(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                              OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr)) {
    EXPECT_NE(handle_, INVALID_HANDLE_VALUE) << ::GetLastError();
    server_.Accept();
    pipe_.Adopt(handle_);
  }

  // Whether the client's handle is closed, as the server's end sees it: a
  // handle value may be given to a new handle of another thread as soon as
  // it is closed, so the value alone cannot tell.
  bool ClientEndClosed() const {
    DWORD available = 0;
    return !::PeekNamedPipe(server_.Handle(), nullptr, 0, nullptr, &available, nullptr) &&
           ::GetLastError() == ERROR_BROKEN_PIPE;
  }

  PipeServer server_;
  const HANDLE handle_;
  OverlappedPipe pipe_;
};

// The handle stays open while a call is inside, and is closed by the last
// call to leave; calls that come after the Close fail without it.
TEST_F(OverlappedPipeTest, ACallInsideKeepsTheHandleUntilItLeaves) {
  {
    const OverlappedPipe::Use call(pipe_);
    pipe_.Close();
    EXPECT_EQ(pipe_.Handle(), INVALID_HANDLE_VALUE);
    EXPECT_EQ(call.Handle(), handle_);
    EXPECT_TRUE(IsOpen(handle_));
    char byte;
    EXPECT_EQ(RaisedCode([&] { pipe_.Read(&byte, 1, thread::kInfiniteWait); }),
              static_cast<std::uint32_t>(ERROR_INVALID_HANDLE));
    EXPECT_EQ(RaisedCode([&] { pipe_.Write("x", 1, thread::kInfiniteWait); }),
              static_cast<std::uint32_t>(ERROR_INVALID_HANDLE));
    EXPECT_TRUE(IsOpen(handle_));
    EXPECT_FALSE(ClientEndClosed());
  }
  EXPECT_TRUE(ClientEndClosed());
}

TEST_F(OverlappedPipeTest, WithoutACallInsideCloseClosesAtOnce) {
  pipe_.Close();
  EXPECT_TRUE(ClientEndClosed());
  pipe_.Close();
  EXPECT_EQ(pipe_.Handle(), INVALID_HANDLE_VALUE);
}

// A read that waits for the other end ends as soon as another thread closes
// the pipe: cancelled (995) on Windows, as if the other end had gone under
// Wine; and its end closes the handle.
TEST_F(OverlappedPipeTest, CloseFromAnotherThreadEndsAWaitingRead) {
  bool waited = false;
  std::thread closer([&] {
    waited = test_agent::WaitUntil("the read to wait", [&] { return pipe_.IsReading(); });
    pipe_.Close();
  });
  char byte;
  std::int64_t read = -1;
  const std::uint32_t code =
      RaisedCode([&] { read = pipe_.Read(&byte, 1, thread::kInfiniteWait); });
  closer.join();
  EXPECT_TRUE(waited);
  EXPECT_TRUE(code == ERROR_OPERATION_ABORTED || (code == 0 && read == 0)) << code << " " << read;
  EXPECT_TRUE(ClientEndClosed());
}

}  // namespace
}  // namespace io
}  // namespace rzfoundation
#endif
