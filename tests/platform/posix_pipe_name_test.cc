// Where the emulation's named pipes live: Unix domain sockets in the pipe
// folder.
#ifndef _WIN32

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "gtest/gtest.h"
#include "pipe_support.h"
#include "platform/win32.h"
#include "support/wait.h"

namespace {

// Stands in the last error before a call that should fail, to show that the call replaced it.
constexpr DWORD kUnusedError = 0x1234;

class PipeNameTest : public PipeTest {
 protected:
  // Uses lstat, so a symbolic link that leads to a socket does not count as one.
  static bool IsSocket(const std::string& path) {
    struct stat status;
    return lstat(path.c_str(), &status) == 0 && S_ISSOCK(status.st_mode);
  }

  // A socket bound at `path`, listening or not.
  static int BindSocket(const std::string& path, bool listening) {
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    // The address was zeroed and one byte is held back, so the path stays terminated even when it
    // is cut.
    strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    if (listening) {
      EXPECT_EQ(listen(fd, 4), 0);
    }
    // The caller closes the descriptor. That does not remove the file, which stays until somebody
    // unlinks it.
    return fd;
  }

  // A server and a client on `name`, then both closed again.
  static void ExpectServedAt(const WideText& name, const std::string& socket) {
    ListeningPipe server(name);
    ASSERT_TRUE(server.Listens()) << GetLastError();
    EXPECT_TRUE(IsSocket(socket)) << socket;
    const int client = OpenClientSocket(name);
    EXPECT_GE(client, 0) << GetLastError();
    close(client);
    server.Close();
    EXPECT_FALSE(IsSocket(socket)) << "the server takes its socket along";
  }

  // Whether a server on `name` is refused, with the last error `code`.
  static void ExpectServerRefused(const WideText& name, DWORD code) {
    SetLastError(kUnusedError);
    const ListeningPipe server(name);
    EXPECT_FALSE(server.Listens());
    EXPECT_EQ(GetLastError(), code);
  }
};

TEST_F(PipeNameTest, SocketIsTheEscapedNameInTheFolder) {
  // A slash would end the file name, so it becomes %2F. The percent sign has to be escaped too, or
  // the pipes "a/b" and "a%2Fb" would share one file; thus "%2F/" turns into "%252F%2F". A
  // backslash is an ordinary character in a Linux file name and stays, and other characters are
  // written in UTF-8.
  const struct {
    const WCHAR* name;
    const char* file;
  } cases[] = {
      {u"\\\\.\\pipe\\plain", "plain"},
      {u"\\\\.\\pipe\\a/b", "a%2Fb"},
      {u"\\\\.\\pipe\\100%", "100%25"},
      {u"\\\\.\\pipe\\%2F/", "%252F%2F"},
      {u"\\\\.\\pipe\\back\\slash", "back\\slash"},
      {u"\\\\.\\pipe\\\u00E9t\u00E9", "\xC3\xA9t\xC3\xA9"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    ExpectServedAt(c.name, folder_ + "/" + c.file);
  }
}

TEST_F(PipeNameTest, PrefixTakesEitherSlashAndAnyCase) {
  for (const char* prefix : {"\\\\.\\PIPE\\", "//./pipe/", "\\\\.\\Pipe/"}) {
    SCOPED_TRACE(prefix);
    // Each spelling leads to the same file, so the prefix is matched loosely and never becomes
    // part of the file name.
    ExpectServedAt(Widen(std::string(prefix) + "prefixed"), folder_ + "/prefixed");
  }
}

// Without RZ_PIPE_DIR the folder is the user's own in the temporary folder,
// made by the first server.
TEST_F(PipeNameTest, DefaultFolderIsPerUserUnderTmpdir) {
  const char* old_tmpdir = getenv("TMPDIR");
  // A copy, because setenv below may invalidate the pointer that getenv returned.
  std::string saved_tmpdir = old_tmpdir != nullptr ? old_tmpdir : "";
  for (bool emptyVariable : {false, true}) {
    SCOPED_TRACE(emptyVariable);
    if (emptyVariable) {
      // An empty variable has to count as unset.
      setenv("RZ_PIPE_DIR", "", 1);
    } else {
      unsetenv("RZ_PIPE_DIR");
    }
    // The slash at the end must not matter: the folder expected below has a single one.
    setenv("TMPDIR", (folder_ + "/").c_str(), 1);
    std::string folder = folder_ + "/rzpipe-" + std::to_string(geteuid());
    ExpectServedAt(Widen("\\\\.\\pipe\\default"), folder + "/default");
    struct stat status;
    ASSERT_EQ(lstat(folder.c_str(), &status), 0);
    EXPECT_TRUE(S_ISDIR(status.st_mode));
    EXPECT_EQ(status.st_mode & 0777, 0700u);
    // Removed so that the next round again starts without the folder and the server has to make
    // it.
    rmdir(folder.c_str());
  }
  // PipeTest::SetUp reads TMPDIR, so a changed value would send later tests into a folder that no
  // longer exists.
  if (old_tmpdir != nullptr) {
    setenv("TMPDIR", saved_tmpdir.c_str(), 1);
  } else {
    unsetenv("TMPDIR");
  }
}

TEST_F(PipeNameTest, ServerMakesAMissingFolderButNotItsParents) {
  std::string folder = folder_ + "/made";
  setenv("RZ_PIPE_DIR", folder.c_str(), 1);
  ExpectServedAt(Widen("\\\\.\\pipe\\made"), folder + "/made");
  struct stat status;
  ASSERT_EQ(lstat(folder.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0700u);

  setenv("RZ_PIPE_DIR", (folder_ + "/missing/made").c_str(), 1);
  ExpectServerRefused(Widen("\\\\.\\pipe\\made"), ERROR_PATH_NOT_FOUND);
}

// A socket address holds a path of 107 bytes.
TEST_F(PipeNameTest, NameTooLongForASocketAddress) {
  std::string prefix = folder_ + "/";
  ASSERT_LT(prefix.size(), 100u);
  for (size_t length : {size_t{107}, size_t{108}, size_t{300}}) {
    SCOPED_TRACE(length);
    WideText name = Widen("\\\\.\\pipe\\" + std::string(length - prefix.size(), 'n'));
    if (length <= 107) {
      ExpectServedAt(name, prefix + std::string(length - prefix.size(), 'n'));
      continue;
    }
    ExpectServerRefused(name, ERROR_FILENAME_EXCED_RANGE);
    SetLastError(kUnusedError);
    EXPECT_EQ(OpenClientSocket(name), -1);
    EXPECT_EQ(GetLastError(), ERROR_FILENAME_EXCED_RANGE);
  }
}

TEST_F(PipeNameTest, NamesThatAreNoFileAreInvalid) {
  for (const char* name : {"", ".", ".."}) {
    SCOPED_TRACE(name);
    WideText pipe = Widen(std::string("\\\\.\\pipe\\") + name);
    ExpectServerRefused(pipe, ERROR_INVALID_NAME);
    SetLastError(kUnusedError);
    EXPECT_EQ(OpenClientSocket(pipe), -1);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_NAME);
  }
}

// What a server that is gone left behind is replaced; a listener of another
// process keeps its name, and so does a server of this one.
TEST_F(PipeNameTest, LeftoverSocketFileIsReplacedButALiveOneIsNot) {
  std::string socket = folder_ + "/leftover";
  WideText name = Widen("\\\\.\\pipe\\leftover");
  for (bool listening : {false, true}) {
    SCOPED_TRACE(listening);
    int fd = BindSocket(socket, listening);
    if (!listening) close(fd);
    if (listening) {
      ExpectServerRefused(name, ERROR_ACCESS_DENIED);
      EXPECT_TRUE(IsSocket(socket));
      close(fd);
    } else {
      ListeningPipe server(name);
      EXPECT_TRUE(server.Listens()) << GetLastError();
      const int client = OpenClientSocket(name);
      EXPECT_GE(client, 0) << GetLastError();
      close(client);
      ExpectServerRefused(name, ERROR_ACCESS_DENIED);
    }
  }
}

// A closing server removes its file while its socket still listens, under
// the folder's lock: a server starting meanwhile finds either a live socket
// or no file, never a dead socket at a file it would replace and the closer
// then remove. The test holds the lock until the closer waits for it.
TEST_F(PipeNameTest, AClosingServerRemovesItsFileBeforeItStopsListening) {
  const std::string socket = folder_ + "/closing";
  auto server = std::make_unique<ListeningPipe>(Widen("\\\\.\\pipe\\closing"));
  ASSERT_TRUE(server->Listens());
  const int listener = server->fd();
  const int folder = open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(folder, 0);
  ASSERT_EQ(flock(folder, LOCK_EX), 0);
  std::atomic<pid_t> closer{0};
  std::thread closing([&] {
    closer = static_cast<pid_t>(syscall(SYS_gettid));
    server->Close();
  });
  EXPECT_TRUE(test_agent::WaitUntil("the closer waiting for the folder's lock", [&] {
    std::ifstream call("/proc/self/task/" + std::to_string(closer.load()) + "/syscall");
    long number = -1;
    return closer.load() != 0 && (call >> number) && number == SYS_flock;
  }));
  // Still listening: a client gets through.
  sockaddr_un address = {};
  address.sun_family = AF_UNIX;
  socket.copy(address.sun_path, sizeof address.sun_path - 1);
  const int client = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  EXPECT_EQ(connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address), 0)
      << strerror(errno);
  close(client);
  EXPECT_EQ(fcntl(listener, F_GETFD), FD_CLOEXEC) << "the listener is still open";
  ASSERT_EQ(flock(folder, LOCK_UN), 0);
  closing.join();
  close(folder);
  EXPECT_FALSE(IsSocket(socket));
}

// A stranger's socket file that replaced ours stays when our server closes.
TEST_F(PipeNameTest, ClosingKeepsASocketFileThatIsNotOurs) {
  std::string socket = folder_ + "/replaced";
  ListeningPipe server(Widen("\\\\.\\pipe\\replaced"));
  ASSERT_TRUE(server.Listens());
  ASSERT_EQ(unlink(socket.c_str()), 0);
  int fd = BindSocket(socket, false);
  server.Close();
  EXPECT_TRUE(IsSocket(socket));
  close(fd);
}

}  // namespace

#endif  // _WIN32
