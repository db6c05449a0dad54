/*
 * Runs a child program with its standard streams tied to the files "in", "out" and "err" in a
 * temporary folder of its own. The constructor writes the input and starts the child, Wait blocks
 * for the exit and reads the output back, and the destructor removes the folder. Because output
 * goes to files and not pipes, a child that writes a lot never stalls waiting for a reader. Start
 * and AwaitExit exist once per platform and pass the process between them as an opaque pointer,
 * null when the start failed.
 */
#include "support/process_runner.h"

#include <atomic>
#include <fstream>
#include <sstream>
#include <system_error>

#include "foundation/base/autorelease_pool.h"
#include "foundation/data/list_factory.h"
#include "foundation/data/mutable_string.h"
#include "foundation/data/string.h"
#include "foundation/data/string_factory.h"
#include "foundation/system/environment.h"
#include "foundation/system/paths.h"

#ifdef _WIN32
#include "platform/win32.h"
#else
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;
#endif

namespace test_agent {
namespace {

namespace fs = std::filesystem;

std::string ReadText(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  std::string result = text.str();
  // Only the CR of each CR LF pair goes: "a\r\nb" becomes "a\nb", and a lone CR stays.
  std::string::size_type at = 0;
  while ((at = result.find("\r\n", at)) != std::string::npos) result.erase(at, 1);
  return result;
}

void WriteText(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// The process id keeps parallel test programs apart, the serial the children of one program.
fs::path NewFolder() {
  static std::atomic<int> serial{0};
  rzfoundation::base::AutoReleaseScope pool;
  const fs::path folder =
      fs::temp_directory_path() /
      ("rz-child-" +
       std::to_string(rzfoundation::system::IRZEnvironment::Shared()->GetProcessId()) + "-" +
       std::to_string(++serial));
  fs::create_directory(folder);
  return folder;
}

#ifdef _WIN32

HANDLE OpenInherited(const fs::path& path, bool write) {
  // The TRUE makes the handle inheritable; without it the child could not use it as a standard
  // stream.
  SECURITY_ATTRIBUTES inherited = {sizeof(inherited), nullptr, TRUE};
  return CreateFileW(path.wstring().c_str(), write ? GENERIC_WRITE : GENERIC_READ,
                     FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited,
                     write ? CREATE_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

void* Start(const std::string& program, const std::vector<std::string>& arguments,
            const fs::path& folder) {
  rzfoundation::base::AutoReleaseScope pool;
  namespace data = rzfoundation::data;
  data::IRZMutableList* list = data::MutableListWithCapacity(1 + arguments.size());
  rzfoundation::IRZType* item = data::StringWithUTF8(program.c_str());
  list->AddAll(1, &item);
  for (const std::string& argument : arguments) {
    item = data::StringWithUTF8(argument.c_str());
    list->AddAll(1, &item);
  }
  // A copy, because CreateProcessW may write into the command line it is given. The program is the
  // first item, so the child finds it as argument 0.
  std::wstring commandLine(reinterpret_cast<const wchar_t*>(
      rzfoundation::system::JoinQuotedArguments(list)->GetUTF16()));
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = OpenInherited(folder / "in", false);
  startup.hStdOutput = OpenInherited(folder / "out", true);
  startup.hStdError = OpenInherited(folder / "err", true);
  PROCESS_INFORMATION started = {};
  const std::wstring file(
      reinterpret_cast<const wchar_t*>(data::StringWithUTF8(program.c_str())->GetUTF16()));
  const BOOL ok = CreateProcessW(file.c_str(), &commandLine[0], nullptr, nullptr, TRUE, 0, nullptr,
                                 nullptr, &startup, &started);
  // The child has inherited its own handles, so these are closed whether or not it started.
  for (HANDLE handle : {startup.hStdInput, startup.hStdOutput, startup.hStdError}) {
    CloseHandle(handle);
  }
  if (!ok) return nullptr;
  // The process handle stays open for AwaitExit, which closes it.
  CloseHandle(started.hThread);
  return started.hProcess;
}

int AwaitExit(void* process) {
  if (process == nullptr) return -1;
  WaitForSingleObject(process, INFINITE);
  DWORD code = 0;
  const bool known = GetExitCodeProcess(process, &code);
  CloseHandle(process);
  return known ? static_cast<int>(code) : -1;
}

#else

void* Start(const std::string& program, const std::vector<std::string>& arguments,
            const fs::path& folder) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, (folder / "in").c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, (folder / "out").c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, (folder / "err").c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // The pointers borrow from program and arguments, which outlive the spawn call. One argument
  // gives three entries: the program, the argument and the closing null.
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  pid_t child = 0;
  const int error = posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // A child's process id is never 0, so null can stand for a failed start.
  return error == 0 ? reinterpret_cast<void*>(static_cast<intptr_t>(child)) : nullptr;
}

int AwaitExit(void* process) {
  if (process == nullptr) return -1;
  int status = 0;
  if (waitpid(static_cast<pid_t>(reinterpret_cast<intptr_t>(process)), &status, 0) < 0) return -1;
  // A child that exits with 3 gives 3; one ended by a signal gives -1, as a failed start does.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

#endif

}  // namespace

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& arguments,
                           const std::string& input)
    : folder_(NewFolder()) {
  // The input has to be complete before the start, since the child opens this file as it begins
  // and meets its end after the last byte.
  WriteText(folder_ / "in", input);
  process_ = Start(program, arguments, folder_);
}

ChildProcess::~ChildProcess() {
  // The child must have ended before its folder goes, so this blocks for as long as it runs.
  Wait();
  std::error_code ignored;
  fs::remove_all(folder_, ignored);
}

ChildProcess::Result ChildProcess::Wait() {
  if (!waited_) {
    // The process can be awaited only once, as AwaitExit gives up the handle or reaps the child.
    // Later calls reuse the exit code and read the files again.
    waited_ = true;
    exitCode_ = AwaitExit(process_);
  }
  Result result;
  result.exitCode = exitCode_;
  result.out = ReadText(folder_ / "out");
  result.err = ReadText(folder_ / "err");
  return result;
}

ChildProcess::Result RunProcess(const std::string& program,
                                const std::vector<std::string>& arguments,
                                const std::string& input) {
  // The temporary lives to the end of this statement, so the output is already in the result's
  // strings when the folder is removed.
  return ChildProcess(program, arguments, input).Wait();
}

std::string BesideTestProgram(const std::string& name) {
  rzfoundation::base::AutoReleaseScope pool;
  const std::string program =
      rzfoundation::system::IRZEnvironment::Shared()->GetExecutablePath()->GetUTF8();
  // Either separator counts: "/a/b/test" with "tool" gives "/a/b/tool". With no separator npos + 1
  // wraps to 0 and name is returned alone.
  return program.substr(0, program.find_last_of("\\/") + 1) + name;
}

}  // namespace test_agent
