// A client end trusts a pipe only in a folder closed to everybody but its
// user, and only with a server of its user; otherwise the open fails with
// ERROR_ACCESS_DENIED before a byte is sent. A server admits clients of its
// own user only.
#ifndef _WIN32

#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "gtest/gtest.h"
#include "pipe_support.h"
#include "platform/pipe_security.h"
#include "platform/posix/pipe_sockets.h"
#include "platform/win32.h"

namespace {

constexpr DWORD kUnusedError = 0x1234;
constexpr uid_t kNobody = 65534;

const WideText kName = Widen("\\\\.\\pipe\\trusted");

class PipeTrustTest : public PipeTest {
 protected:
  static bool IsRoot() { return geteuid() == 0; }

  std::string socket() const { return folder_ + "/trusted"; }
};

// The server listens in the folder; the case then changes the folder.
TEST_F(PipeTrustTest, FolderMustBeTheUsersOwnAndClosed) {
  // A link to the folder, named as the pipe folder with suffix.
  const auto throughLink = [](const char* suffix) {
    return [suffix](const std::string& f) {
      std::string link = f + "-link";
      symlink(f.c_str(), link.c_str());
      setenv("RZ_PIPE_DIR", (link + suffix).c_str(), 1);
    };
  };
  const std::string link = folder_ + "-link";
  const struct {
    const char* what;
    std::function<void(const std::string& folder)> change;
    bool needsRoot;
    DWORD error;
    // What the refusal says after the folder's name.
    std::string reason;
  } cases[] = {
      {"mode 0700", [](const std::string&) {}, false, ERROR_SUCCESS, ""},
      {"mode 0700, named with a trailing /./",
       [](const std::string& f) { setenv("RZ_PIPE_DIR", (f + "/./").c_str(), 1); }, false,
       ERROR_SUCCESS, ""},
      {"mode 0755", [](const std::string& f) { chmod(f.c_str(), 0755); }, false,
       ERROR_ACCESS_DENIED, "the pipe folder '" + folder_ + "' has mode 0755, open to other users"},
      {"mode 0710", [](const std::string& f) { chmod(f.c_str(), 0710); }, false,
       ERROR_ACCESS_DENIED, "the pipe folder '" + folder_ + "' has mode 0710, open to other users"},
      {"mode 0702", [](const std::string& f) { chmod(f.c_str(), 0702); }, false,
       ERROR_ACCESS_DENIED, "the pipe folder '" + folder_ + "' has mode 0702, open to other users"},
      {"symbolic link", throughLink(""), false, ERROR_ACCESS_DENIED,
       "the pipe folder '" + link + "' is a symbolic link"},
      {"symbolic link/", throughLink("/"), false, ERROR_ACCESS_DENIED,
       "the pipe folder '" + link + "' is a symbolic link"},
      {"symbolic link/.", throughLink("/."), false, ERROR_ACCESS_DENIED,
       "the pipe folder '" + link + "' is a symbolic link"},
      {"symbolic link/./", throughLink("/./"), false, ERROR_ACCESS_DENIED,
       "the pipe folder '" + link + "' is a symbolic link"},
      {"symbolic link/././/", throughLink("/././/"), false, ERROR_ACCESS_DENIED,
       "the pipe folder '" + link + "' is a symbolic link"},
      {"another owner", [](const std::string& f) { chown(f.c_str(), kNobody, kNobody); }, true,
       ERROR_ACCESS_DENIED,
       "the pipe folder '" + folder_ + "' belongs to user 65534, not to user 0"},
      {"missing", [](const std::string& f) { setenv("RZ_PIPE_DIR", (f + "-gone").c_str(), 1); },
       false, ERROR_FILE_NOT_FOUND, ""},
  };
  const ListeningPipe server(kName);
  ASSERT_TRUE(server.Listens()) << GetLastError();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.needsRoot && !IsRoot()) continue;
    c.change(folder_);
    SetLastError(kUnusedError);
    const int client = OpenClientSocket(kName);
    if (c.error == ERROR_SUCCESS) {
      EXPECT_GE(client, 0) << GetLastError();
      close(client);
    } else {
      EXPECT_EQ(client, -1);
      EXPECT_EQ(GetLastError(), c.error);
    }
    const WCHAR* reason = PlatformPipeRefusal();
    EXPECT_EQ(reason != nullptr ? WideText(reason) : WideText(), Widen(c.reason));
    chmod(folder_.c_str(), 0700);
    if (IsRoot()) chown(folder_.c_str(), 0, 0);
    unlink((folder_ + "-link").c_str());
    setenv("RZ_PIPE_DIR", folder_.c_str(), 1);
  }
  // Only the trusted clients reached the server; the refused ones never
  // connected.
  for (const auto& c : cases) {
    if (c.error != ERROR_SUCCESS) continue;
    const int accepted = PlatformAcceptPipeSocket(server.fd());
    EXPECT_GE(accepted, 0) << GetLastError();
    close(accepted);
  }
  EXPECT_EQ(PlatformAcceptPipeSocket(server.fd()), -1);
  EXPECT_EQ(GetLastError(), ERROR_PIPE_LISTENING);
}

// A server of our user in a folder that turned foreign is refused as well.
TEST_F(PipeTrustTest, ServerRefusesAFolderThatIsNotClosed) {
  ASSERT_EQ(chmod(folder_.c_str(), 0750), 0);
  SetLastError(kUnusedError);
  EXPECT_FALSE(ListeningPipe(kName).Listens());
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
}

// A helper process binds the socket, becomes nobody and listens; it counts
// the connections and bytes that reach it until a last connection that
// says "end".
class ForeignServer {
 public:
  explicit ForeignServer(const std::string& socket) : socket_(socket) {
    int ready[2];
    EXPECT_EQ(pipe(ready), 0);
    EXPECT_EQ(pipe(report_), 0);
    pid_ = fork();
    if (pid_ == 0) Serve(ready[1]);
    close(ready[1]);
    close(report_[1]);
    char byte;
    EXPECT_EQ(read(ready[0], &byte, 1), 1) << "the helper could not listen";
    close(ready[0]);
  }

  // Ends the helper with a last connection; its counts before that one.
  void Finish(int* connections, int* bytes) {
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address = Address(socket_);
    EXPECT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    EXPECT_EQ(write(fd, "end", 3), 3);
    close(fd);
    int counts[2] = {-1, -1};
    EXPECT_EQ(read(report_[0], counts, sizeof counts), static_cast<ssize_t>(sizeof counts));
    close(report_[0]);
    int status = 0;
    EXPECT_EQ(waitpid(pid_, &status, 0), pid_);
    *connections = counts[0];
    *bytes = counts[1];
  }

 private:
  static sockaddr_un Address(const std::string& path) {
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    return address;
  }

  // In the child: only system calls, then _exit.
  [[noreturn]] void Serve(int ready) {
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address = Address(socket_);
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        setgid(kNobody) != 0 || setuid(kNobody) != 0 || listen(fd, 4) != 0) {
      _exit(1);
    }
    if (write(ready, "r", 1) != 1) _exit(1);
    int counts[2] = {0, 0};
    for (;;) {
      int connection = accept(fd, nullptr, nullptr);
      if (connection < 0) _exit(1);
      char buffer[16];
      int received = 0;
      ssize_t count;
      while ((count = read(connection, buffer, sizeof buffer)) > 0) received += count;
      close(connection);
      if (received == 3 && memcmp(buffer, "end", 3) == 0) break;
      ++counts[0];
      counts[1] += received;
    }
    ssize_t ignored = write(report_[1], counts, sizeof counts);
    (void)ignored;
    _exit(0);
  }

  const std::string socket_;
  int report_[2];
  pid_t pid_;
};

TEST_F(PipeTrustTest, ServerOfAnotherUserIsRefusedBeforeAnyByte) {
  if (!IsRoot()) GTEST_SKIP() << "only root can listen as another user";
  ForeignServer server(socket());
  SetLastError(kUnusedError);
  EXPECT_EQ(OpenClientSocket(kName), -1);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  const WCHAR* reason = PlatformPipeRefusal();
  EXPECT_EQ(reason != nullptr ? WideText(reason) : WideText(),
            Widen("the pipe's server runs as user 65534, not as user 0"));
  int connections = 0;
  int bytes = -1;
  server.Finish(&connections, &bytes);
  EXPECT_EQ(connections, 1) << "the client reached the server before it refused it";
  EXPECT_EQ(bytes, 0);
}

// A client of another user that reaches the socket (here through a folder
// and a socket file opened to it on purpose) is closed as it is accepted,
// before the server reads or writes a byte; the next accept finds nothing.
TEST_F(PipeTrustTest, ServerRefusesAClientOfAnotherUser) {
  if (!IsRoot()) GTEST_SKIP() << "only root can connect as another user";
  const ListeningPipe server(kName);
  ASSERT_TRUE(server.Listens()) << GetLastError();
  ASSERT_EQ(chmod(folder_.c_str(), 0711), 0);
  ASSERT_EQ(chmod(socket().c_str(), 0777), 0);
  const pid_t child = fork();
  if (child == 0) {
    // Only system calls, then _exit.
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    strncpy(address.sun_path, socket().c_str(), sizeof address.sun_path - 1);
    if (setgid(kNobody) != 0 || setuid(kNobody) != 0 ||
        connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        write(fd, "x", 1) != 1) {
      _exit(1);
    }
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the helper did not connect";
  SetLastError(kUnusedError);
  EXPECT_EQ(PlatformAcceptPipeSocket(server.fd()), -1);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_EQ(PlatformAcceptPipeSocket(server.fd()), -1);
  EXPECT_EQ(GetLastError(), ERROR_PIPE_LISTENING);
  chmod(folder_.c_str(), 0700);
}

}  // namespace

#endif  // _WIN32
