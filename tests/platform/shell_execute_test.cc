// Starting a program through the shell, as the agent launcher does, with the
// stand-in agent as the program.
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "pipe_support.h"
#include "platform/win32.h"
#include "support/fake_agent_client.h"

#ifndef _WIN32
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

using fake_agent::Text;
using fake_agent::Values;
using fake_agent::Widen;

// Set before a call that must fail, so that an error left from earlier cannot pass for the
// expected one.
constexpr DWORD kUnusedError = 0x1234;

class ShellExecuteTest : public PipeTest {
 protected:
  void TearDown() override {
    // The agents are ended through their pipes before the base fixture is torn down. They are not
    // children of the test, so there is nothing to wait for.
    for (const Text& pipe : agents_) EXPECT_TRUE(fake_agent::Stop(pipe));
    PipeTest::TearDown();
  }

  // As the agent launcher fills it, for the given file and parameters.
  // The record points into both texts.
  static SHELLEXECUTEINFOW Record(const Text& file, LPCWSTR parameters) {
    // Zeroed first, so fields not set below, such as lpDirectory, are null unless a test fills
    // them.
    SHELLEXECUTEINFOW record = {};
    record.cbSize = sizeof(record);
    // Without SEE_MASK_FLAG_NO_UI a failed launch could show a message box and hold up the test.
    record.fMask = SEE_MASK_FLAG_NO_UI | SEE_MASK_UNICODE | SEE_MASK_NO_CONSOLE;
    record.lpVerb = PLATFORM_WIDE("open");
    record.lpFile = file.c_str();
    record.lpParameters = parameters;
    record.nShow = SW_SHOWNORMAL;
    return record;
  }

  // A pipe for an agent that the test starts and that TearDown ends.
  Text AgentPipe() {
    // Recorded before the launch, so that TearDown still reaches the agent when an assertion ends
    // the test early.
    agents_.push_back(fake_agent::UniquePipeName("shell"));
    return agents_.back();
  }

  // The report of the agent that serves pipe, once it serves.
  static std::vector<Text> ReportOf(const Text& pipe) {
    std::unique_ptr<fake_agent::Client> client = fake_agent::Connect(pipe);
    // A function that returns a value cannot use ASSERT. A failed connection is noted here and
    // gives an empty report, which then fails the comparisons of the caller.
    EXPECT_NE(client, nullptr);
    return client != nullptr ? client->Report() : std::vector<Text>();
  }

  // The file and the error of a launch that must fail.
  static DWORD FailedLaunchError(SHELLEXECUTEINFOW* record) {
    SetLastError(kUnusedError);
    // Not fatal, so the error is returned in any case. The record belongs to the caller, which can
    // look at hInstApp afterwards.
    EXPECT_FALSE(ShellExecuteExW(record));
    return GetLastError();
  }

  const Text agentPath_ = fake_agent::Path();
  std::vector<Text> agents_;
};

TEST_F(ShellExecuteTest, StartsTheFileWithTheParametersSplitAsACommandLine) {
  const Text pipe = AgentPipe();
  // Backslashes count only before a quote: 2n stand for n, 2n + 1 for n and
  // a literal quote.
  const Text parameters = Widen("\"") + pipe +
                          Widen("\" \"0\" \"b c\" \"q\\\"x\" \"\" \"d\\\\\"  plain\twords") +
                          Widen(" a\\b \"e\\\\\\\"f\\\\\" g\\\\\\\\\"h i\"");
  SHELLEXECUTEINFOW record = Record(agentPath_, parameters.c_str());
  ASSERT_TRUE(ShellExecuteExW(&record)) << GetLastError();
  EXPECT_GT(reinterpret_cast<INT_PTR>(record.hInstApp), 32);

  const std::vector<Text> expected = {
      pipe,          Widen("0"),        Widen("b c"),     Widen("q\"x"),
      Widen(""),     Widen("d\\"),      Widen("plain"),   Widen("words"),
      Widen("a\\b"), Widen("e\\\"f\\"), Widen("g\\\\h i")};
  EXPECT_EQ(Values(ReportOf(pipe), "arg"), expected);
}

TEST_F(ShellExecuteTest, RunsInTheDirectoryGiven) {
  // Without its trailing separator, as a current directory is written.
  const std::filesystem::path folder = std::filesystem::temp_directory_path().lexically_normal();
  // "/tmp/" has an empty file name, so its parent "/tmp" is taken; "/tmp" itself is used as it is.
  const std::filesystem::path expected = folder.has_filename() ? folder : folder.parent_path();
  const std::u16string folderText = expected.u16string();
  // Copied unit by unit, because Text and std::u16string need not have the same character type.
  const Text directory(folderText.begin(), folderText.end());
  const Text pipe = AgentPipe();
  const Text parameters = Widen("\"") + pipe + Widen("\"");
  SHELLEXECUTEINFOW record = Record(agentPath_, parameters.c_str());
  // The record only points to the text, so directory has to live until the launch is done.
  record.lpDirectory = directory.c_str();
  ASSERT_TRUE(ShellExecuteExW(&record)) << GetLastError();

  const std::vector<Text> cwd = Values(ReportOf(pipe), "cwd");
  // Fatal, since cwd[0] is read next.
  ASSERT_EQ(cwd.size(), 1u);
  const std::filesystem::path reported = std::u16string(cwd[0].begin(), cwd[0].end());
  // Where the system resolves links in the current directory, only the
  // folder itself is the same.
  EXPECT_TRUE(reported == expected || std::filesystem::equivalent(reported, expected))
      << reported << " " << expected;
}

TEST_F(ShellExecuteTest, AMissingFileFailsAtOnce) {
  // Keeps the backslash at the end, so names can be appended directly. Without a backslash, rfind
  // gives npos, the sum wraps to 0 and the folder is empty.
  const Text folder = agentPath_.substr(0, agentPath_.rfind('\\') + 1);
  const struct {
    Text file;
    DWORD error;
  } cases[] = {
      {folder + Widen("no-such-agent.exe"), ERROR_FILE_NOT_FOUND},
      {folder + Widen("no-such-folder\\no-such-agent.exe"), ERROR_PATH_NOT_FOUND},
  };
  // The last error tells a missing file from a missing folder. hInstApp is only checked to be in
  // the range of errors.
  for (const auto& test : cases) {
    SCOPED_TRACE(std::string(test.file.begin(), test.file.end()));
    SHELLEXECUTEINFOW record = Record(test.file, PLATFORM_WIDE("\"x\""));
    EXPECT_EQ(FailedLaunchError(&record), test.error);
    // Wine reports a missing folder as SE_ERR_FNF, this layer as SE_ERR_PNF.
    EXPECT_LE(reinterpret_cast<INT_PTR>(record.hInstApp), 32);
  }
}

#ifndef _WIN32

// Folders and files of one test, removed with it.
class ShellExecuteFilesTest : public ShellExecuteTest {
 protected:
  void SetUp() override {
    ShellExecuteTest::SetUp();
    // mkdtemp replaces the six X in place, so it needs a writable string, and the name of the new
    // folder is read back from that string.
    std::string pattern = std::filesystem::temp_directory_path() / "rz-shell-XXXXXX";
    ASSERT_NE(mkdtemp(&pattern[0]), nullptr);
    folder_ = pattern;
  }
  void TearDown() override {
    // Cleans up in the reverse order of SetUp: the folder first, then the base fixture.
    std::filesystem::remove_all(folder_);
    ShellExecuteTest::TearDown();
  }

  Text MakeFile(const std::string& name, const std::string& content, mode_t mode) {
    const std::filesystem::path path = folder_ / name;
    // The temporary stream is closed at the end of this statement. The content is then on file
    // before a launch, and no open writer makes the system refuse to run it.
    std::ofstream(path) << content;
    // The mode is set afterwards because a new file gets its mode through the umask, while chmod
    // sets exactly the bits given.
    EXPECT_EQ(chmod(path.c_str(), mode), 0);
    return Widen(path.string());
  }

  std::filesystem::path folder_;
};

// The last error and hInstApp are two separate codes. For the executable text without a "#!" line
// they even differ in value: ERROR_BAD_EXE_FORMAT is 193, ERROR_BAD_FORMAT is 11. Such a file is
// refused and not handed to a shell as a script. A path that goes on below a regular file counts
// as a missing folder.
TEST_F(ShellExecuteFilesTest, AFileThatCannotRunFailsAtOnce) {
  const struct {
    const char* what;
    Text file;
    DWORD error;
    INT_PTR instance;
  } cases[] = {
      {"folder", Widen(folder_.string()), ERROR_ACCESS_DENIED, SE_ERR_ACCESSDENIED},
      {"not executable", MakeFile("plain", "#!/bin/sh\n", 0644), ERROR_ACCESS_DENIED,
       SE_ERR_ACCESSDENIED},
      {"no program", MakeFile("text", "just text\n", 0755), ERROR_BAD_EXE_FORMAT, ERROR_BAD_FORMAT},
      {"in a missing folder", Widen((folder_ / "missing" / "file").string()), ERROR_PATH_NOT_FOUND,
       SE_ERR_PNF},
      {"below a file", MakeFile("file", "", 0644) + Widen("/inside"), ERROR_PATH_NOT_FOUND,
       SE_ERR_PNF},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.what);
    SHELLEXECUTEINFOW record = Record(test.file, PLATFORM_WIDE(""));
    EXPECT_EQ(FailedLaunchError(&record), test.error);
    EXPECT_EQ(reinterpret_cast<INT_PTR>(record.hInstApp), test.instance);
  }
}

// The program itself exists here, so ERROR_DIRECTORY tells the caller that the working directory
// is at fault.
TEST_F(ShellExecuteFilesTest, AMissingDirectoryFailsAtOnce) {
  const Text directory = Widen((folder_ / "missing").string());
  SHELLEXECUTEINFOW record = Record(agentPath_, PLATFORM_WIDE("\"unused\""));
  record.lpDirectory = directory.c_str();
  EXPECT_EQ(FailedLaunchError(&record), static_cast<DWORD>(ERROR_DIRECTORY));
}

TEST_F(ShellExecuteTest, TheProgramRunsDetached) {
  // Descriptors that a program started the plain POSIX way would inherit.
  const int file = open("/dev/zero", O_RDONLY);
  // Neither the pipe nor the file above is marked close-on-exec, so a plain fork and exec would
  // pass them on.
  int pipeEnds[2];
  ASSERT_GE(file, 0);
  ASSERT_EQ(pipe(pipeEnds), 0);

  const Text pipeName = AgentPipe();
  const Text parameters = Widen("\"") + pipeName + Widen("\"");
  SHELLEXECUTEINFOW record = Record(agentPath_, parameters.c_str());
  // A null verb asks for the default action, which starts the program just as "open" does.
  record.lpVerb = nullptr;
  const BOOL started = ShellExecuteExW(&record);
  // The descriptors must stay open across the launch, but are closed before the assertion so that
  // a failed launch does not leave them open.
  close(file);
  close(pipeEnds[0]);
  close(pipeEnds[1]);
  ASSERT_TRUE(started) << GetLastError();
  // The first child is reaped and the program is not ours.
  const pid_t reaped = waitpid(-1, nullptr, WNOHANG);
  // Saved at once, as the expectations may change errno. ECHILD means that no child is left at
  // all: a running one would make waitpid return 0, an ended but unreaped one its process id.
  const int waitError = errno;
  EXPECT_EQ(reaped, -1);
  EXPECT_EQ(waitError, ECHILD);

  const std::vector<Text> report = ReportOf(pipeName);
  // The three standard streams on the null device are the whole list, so any descriptor inherited
  // from the test would show up as an extra entry.
  const std::vector<Text> streams = {Widen("0:/dev/null"), Widen("1:/dev/null"),
                                     Widen("2:/dev/null")};
  EXPECT_EQ(Values(report, "fd"), streams);
  const std::vector<Text> parent = Values(report, "ppid");
  const std::vector<Text> session = Values(report, "sid");
  ASSERT_EQ(parent.size(), 1u);
  ASSERT_EQ(session.size(), 1u);
  // With another parent and another session the program no longer depends on the test process or
  // its terminal.
  EXPECT_NE(parent[0], Widen(std::to_string(getpid())));
  EXPECT_NE(session[0], Widen(std::to_string(getsid(0))));
  EXPECT_NE(session[0], Widen("0"));
}

// Options that the layer does not carry out end in an error, so a caller never takes a launch
// without them for a complete one.
TEST_F(ShellExecuteTest, WhatTheLayerDoesNotDoIsRefused) {
  const Text print = Widen("print");
  const struct {
    const char* what;
    LPCWSTR verb;
    ULONG extraMask;
    DWORD error;
  } cases[] = {
      {"another verb", print.c_str(), 0, ERROR_NO_ASSOCIATION},
      {"a process handle", nullptr, SEE_MASK_NOCLOSEPROCESS, ERROR_NOT_SUPPORTED},
      {"an item list", nullptr, SEE_MASK_IDLIST, ERROR_NOT_SUPPORTED},
      {"a class", nullptr, SEE_MASK_CLASSNAME, ERROR_NOT_SUPPORTED},
      {"variables", nullptr, SEE_MASK_DOENVSUBST, ERROR_NOT_SUPPORTED},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.what);
    SHELLEXECUTEINFOW record = Record(agentPath_, PLATFORM_WIDE("\"unused\""));
    record.lpVerb = test.verb;
    // Added to the usual flags, so each row differs from a launch that works only in its verb or
    // in one flag.
    record.fMask |= test.extraMask;
    EXPECT_EQ(FailedLaunchError(&record), test.error);
  }
  SHELLEXECUTEINFOW record = Record(agentPath_, PLATFORM_WIDE("\"unused\""));
  // The size tells which form of the record the caller has, and one that is 8 bytes short is
  // refused.
  record.cbSize = sizeof(record) - 8;
  EXPECT_EQ(FailedLaunchError(&record), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  SetLastError(kUnusedError);
  EXPECT_FALSE(ShellExecuteExW(nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

#endif  // _WIN32

}  // namespace
