// The transfers of the Linux pipe channels on a connected socket pair: what
// a Close from another thread does to a transfer that waits, the count of
// the calls inside that keeps the descriptor, the Win32 codes of a peer that
// has gone, and the look that does not wait.
#ifndef _WIN32

#include "foundation/io/posix/connected_socket.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <thread>

#include "foundation/base/autorelease_pool.h"
#include "foundation/data/string.h"
#include "foundation/system/sys_error.h"
#include "foundation/thread/deadline.h"
#include "platform/win32.h"
#include "support/wait.h"

namespace rzfoundation {
namespace io {
namespace {

// Far more than a socket buffers, so that a write waits for the reader.
constexpr std::size_t kLargeWrite = 4 << 20;

bool IsOpen(int fd) { return fcntl(fd, F_GETFD) != -1; }

std::int64_t Waiting(int fd) {
  int waiting = 0;
  return ioctl(fd, FIONREAD, &waiting) == 0 ? waiting : -1;
}

// The code of the system error that call raises, 0 for none.
template <class Call>
std::uint32_t RaisedCode(Call call, const std::string& callName) {
  try {
    call();
  } catch (const system::RZSysError& error) {
    const std::string message = error.Message()->GetUTF8();
    EXPECT_EQ(message.rfind(callName + "() failed <", 0), 0u) << message;
    return static_cast<std::uint32_t>(error.Code());
  }
  return 0;
}

// A socket pair: one end taken over by socket, in *fd; the other end, the
// peer, returned.
int ConnectPair(ConnectedSocket& socket, int* fd) {
  int pair[2] = {-1, -1};
  EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0) << errno;
  socket.Adopt(pair[0]);
  *fd = pair[0];
  return pair[1];
}

class ConnectedSocketTest : public ::testing::Test {
 protected:
  ConnectedSocketTest() : socket_(true, true), peer_(ConnectPair(socket_, &fd_)) {}
  ~ConnectedSocketTest() override {
    if (peer_ >= 0) close(peer_);
  }

  void ClosePeer() {
    close(peer_);
    peer_ = -1;
  }

  base::AutoReleaseScope pool_;
  ConnectedSocket socket_;
  int fd_ = -1;
  int peer_;
};

// The descriptor stays open while a call is inside, shut down so that the
// call ends, and is closed by the last call to leave.
TEST_F(ConnectedSocketTest, ACallInsideKeepsTheDescriptorUntilItLeaves) {
  {
    const ConnectedSocket::Use call(socket_, "ReadFile", true);
    socket_.Close();
    EXPECT_EQ(socket_.Descriptor(), -1);
    EXPECT_TRUE(IsOpen(fd_));
    char byte;
    // Shut down both ways: the call reads the end at once, and the peer
    // sees it too.
    EXPECT_EQ(recv(call.Descriptor(), &byte, 1, 0), 0);
    EXPECT_EQ(recv(peer_, &byte, 1, 0), 0);
    EXPECT_EQ(RaisedCode([&] { socket_.Read(&byte, 1, nullptr); }, "ReadFile"),
              static_cast<std::uint32_t>(ERROR_INVALID_HANDLE));
    EXPECT_TRUE(IsOpen(fd_));
  }
  EXPECT_FALSE(IsOpen(fd_));
}

TEST_F(ConnectedSocketTest, WithoutACallInsideCloseClosesAtOnceAndOnce) {
  socket_.Close();
  EXPECT_FALSE(IsOpen(fd_));
  // A descriptor of the same number opened meanwhile stays untouched.
  const int reused = dup2(peer_, fd_);
  ASSERT_EQ(reused, fd_);
  socket_.Close();
  EXPECT_TRUE(IsOpen(reused));
  close(reused);
}

// A transfer that waits for the peer ends as soon as another thread closes
// the socket: a read as at the end of the stream, a write with the broken
// pipe code.
TEST_F(ConnectedSocketTest, CloseFromAnotherThreadEndsAWaitingTransfer) {
  for (bool reading : {true, false}) {
    SCOPED_TRACE(reading ? "read" : "write");
    ConnectedSocket socket(true, true);
    int fd;
    const int peer = ConnectPair(socket, &fd);
    const std::string large(kLargeWrite, 'w');
    std::thread closer([&] {
      // A read waits once it has begun; a write once its first bytes
      // arrived and the rest do not fit.
      EXPECT_TRUE(test_agent::WaitUntil("the transfer to wait", [&] {
        return reading ? socket.IsReading() : Waiting(peer) > 0;
      }));
      socket.Close();
    });
    char byte;
    if (reading) {
      EXPECT_EQ(socket.Read(&byte, 1, nullptr), 0);
    } else {
      EXPECT_EQ(
          RaisedCode(
              [&] { socket.Write(large.data(), static_cast<std::int64_t>(large.size()), nullptr); },
              "WriteFile"),
          static_cast<std::uint32_t>(ERROR_BROKEN_PIPE));
    }
    closer.join();
    EXPECT_FALSE(IsOpen(fd));
    close(peer);
  }
}

// A peer that has gone: reads find the end, writes ERROR_NO_DATA, the look
// ERROR_BROKEN_PIPE; whether or not the peer left bytes of ours unread
// (which makes the system reset the connection).
TEST_F(ConnectedSocketTest, APeerThatHasGoneHasTheCodesOfABrokenPipe) {
  for (bool unread : {false, true}) {
    SCOPED_TRACE(unread ? "reset" : "closed");
    ConnectedSocket socket(true, true);
    int fd;
    const int peer = ConnectPair(socket, &fd);
    if (unread) {
      ASSERT_EQ(socket.Write("left", 4, nullptr), 4);
    }
    close(peer);
    char byte;
    EXPECT_EQ(RaisedCode([&] { socket.Peek(); }, "PeekNamedPipe"),
              static_cast<std::uint32_t>(ERROR_BROKEN_PIPE));
    EXPECT_EQ(socket.Read(&byte, 1, nullptr), 0);
    EXPECT_EQ(socket.Read(&byte, 1, nullptr), 0);
    EXPECT_EQ(RaisedCode([&] { socket.Write("x", 1, nullptr); }, "WriteFile"),
              static_cast<std::uint32_t>(ERROR_NO_DATA));
  }
}

TEST_F(ConnectedSocketTest, AClosedSocketRefusesEveryCallWithTheInvalidHandleCode) {
  socket_.Close();
  char byte;
  const thread::Deadline limit(60);
  EXPECT_EQ(RaisedCode([&] { socket_.Read(&byte, 1, nullptr); }, "ReadFile"),
            static_cast<std::uint32_t>(ERROR_INVALID_HANDLE));
  EXPECT_EQ(RaisedCode([&] { socket_.Read(&byte, 1, &limit); }, "ReadFile"),
            static_cast<std::uint32_t>(ERROR_INVALID_HANDLE));
  EXPECT_EQ(RaisedCode([&] { socket_.Write("x", 1, nullptr); }, "WriteFile"),
            static_cast<std::uint32_t>(ERROR_INVALID_HANDLE));
  EXPECT_EQ(RaisedCode([&] { socket_.Peek(); }, "PeekNamedPipe"),
            static_cast<std::uint32_t>(ERROR_INVALID_HANDLE));
  EXPECT_EQ(
      RaisedCode([&] { socket_.BufferSize(SO_SNDBUF, "GetNamedPipeInfo"); }, "GetNamedPipeInfo"),
      static_cast<std::uint32_t>(ERROR_INVALID_HANDLE));
}

TEST_F(ConnectedSocketTest, ADirectionNotAllowedIsRefusedBeforeAnyTransfer) {
  ConnectedSocket reader(true, false);
  ConnectedSocket writer(false, true);
  int readerEnd;
  const int writerEnd = ConnectPair(reader, &readerEnd);
  writer.Adopt(writerEnd);
  char byte;
  EXPECT_EQ(RaisedCode([&] { reader.Write("x", 1, nullptr); }, "WriteFile"),
            static_cast<std::uint32_t>(ERROR_ACCESS_DENIED));
  EXPECT_EQ(RaisedCode([&] { writer.Read(&byte, 1, nullptr); }, "ReadFile"),
            static_cast<std::uint32_t>(ERROR_ACCESS_DENIED));
  EXPECT_EQ(RaisedCode([&] { writer.Peek(); }, "PeekNamedPipe"),
            static_cast<std::uint32_t>(ERROR_ACCESS_DENIED));
  EXPECT_EQ(Waiting(readerEnd), 0);
  EXPECT_EQ(Waiting(writerEnd), 0);
}

// The look tells the whole count of what waits and takes nothing.
TEST_F(ConnectedSocketTest, PeekCountsWhatWaitsWithoutTakingIt) {
  EXPECT_EQ(socket_.Peek(), 0);
  ASSERT_EQ(write(peer_, "waits", 5), 5);
  EXPECT_EQ(socket_.Peek(), 5);
  EXPECT_EQ(socket_.Peek(), 5);
  char bytes[8] = {};
  EXPECT_EQ(socket_.Read(bytes, 3, nullptr), 3);
  EXPECT_EQ(socket_.Peek(), 2);
  // What the peer sent before it went comes first.
  ClosePeer();
  EXPECT_EQ(socket_.Peek(), 2);
  EXPECT_EQ(socket_.Read(bytes, sizeof bytes, nullptr), 2);
  EXPECT_EQ(std::string(bytes, 2), "ts");
  EXPECT_EQ(RaisedCode([&] { socket_.Peek(); }, "PeekNamedPipe"),
            static_cast<std::uint32_t>(ERROR_BROKEN_PIPE));
}

// Under a limit a read takes what is there at once, and only waits (polls)
// for what is not.
TEST_F(ConnectedSocketTest, AReadUnderALimitTakesWhatIsThere) {
  ASSERT_EQ(write(peer_, "now", 3), 3);
  const thread::Deadline passed(0);
  char bytes[8];
  EXPECT_EQ(socket_.Read(bytes, sizeof bytes, &passed), 3);
  EXPECT_EQ(std::string(bytes, 3), "now");
}

}  // namespace
}  // namespace io
}  // namespace rzfoundation

#endif  // _WIN32
