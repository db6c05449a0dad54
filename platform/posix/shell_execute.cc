// ShellExecuteExW for executable files. The program is started by a double
// fork: the first child leaves our session and forks the program, then ends
// at once and is reaped here, so the program is nobody's child in this
// process. Whatever keeps the program from running comes back on a pipe that
// the program's exec closes; a program that runs sends nothing.
#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <new>
#include <string>
#include <vector>

#include "platform/posix/command_line.h"
#include "platform/posix/errno_map.h"
#include "platform/posix/system_path.h"
#include "platform/posix/utf16.h"
#include "platform/posix/win32_api.h"

namespace platform {
namespace {

// The masks that ask for something the layer does not do.
constexpr ULONG kRefusedMasks = SEE_MASK_CLASSKEY | SEE_MASK_INVOKEIDLIST | SEE_MASK_ICON |
                                SEE_MASK_HOTKEY | SEE_MASK_NOCLOSEPROCESS | SEE_MASK_DOENVSUBST |
                                SEE_MASK_HMONITOR;

// Everything the children need, made before the fork: after it they may
// only make calls that are safe in a signal handler.
struct LaunchPlan {
  std::string file;
  std::string directory;
  std::vector<std::string> arguments;
  std::vector<std::string> environment;
  std::vector<char*> argv;
  std::vector<char*> envp;
  int descriptorLimit = 0;
};

enum class LaunchStage : int { kFork, kStreams, kDirectory, kExec };

// What a child sends back when the program cannot run.
struct LaunchFailure {
  LaunchStage stage;
  int errnum;
};

// True for no verb and for "open" in any case, as the shell compares verbs.
bool IsOpenVerb(LPCWSTR verb) {
  if (verb == nullptr || *verb == 0) return true;
  const char* open = "open";
  for (; *open != 0; ++verb, ++open) {
    WCHAR c = *verb;
    if (c >= u'A' && c <= u'Z') c = static_cast<WCHAR>(c - u'A' + u'a');
    if (c != static_cast<WCHAR>(*open)) return false;
  }
  return *verb == 0;
}

std::vector<char*> Pointers(std::vector<std::string>* texts) {
  std::vector<char*> pointers;
  for (std::string& text : *texts) pointers.push_back(&text[0]);
  pointers.push_back(nullptr);
  return pointers;
}

// The caller's environment as the layer sees it, taken under its lock.
bool CopyEnvironment(std::vector<std::string>* entries) {
  LPWCH block = GetEnvironmentStringsW();
  if (block == nullptr) return false;
  bool converted = true;
  for (LPWCH entry = block; converted && *entry != 0; entry += Utf16Length(entry) + 1) {
    entries->emplace_back();
    converted = ToUtf8(entry, &entries->back());
  }
  FreeEnvironmentStringsW(block);
  return converted;
}

// False with the last error set.
bool MakePlan(const SHELLEXECUTEINFOW& info, LaunchPlan* plan) {
  if (!SystemPath(info.lpFile != nullptr ? info.lpFile : u"", &plan->file)) return false;
  if (info.lpDirectory != nullptr && !SystemPath(info.lpDirectory, &plan->directory)) {
    return false;
  }
  plan->arguments.push_back(plan->file);
  if (info.lpParameters != nullptr) {
    for (const Utf16String& argument : SplitArguments(info.lpParameters)) {
      plan->arguments.emplace_back();
      if (!ToUtf8(argument.data(), argument.size(), &plan->arguments.back())) return false;
    }
  }
  if (!CopyEnvironment(&plan->environment)) return false;
  plan->argv = Pointers(&plan->arguments);
  plan->envp = Pointers(&plan->environment);
  rlimit limit = {};
  plan->descriptorLimit = getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < INT_MAX
                              ? static_cast<int>(limit.rlim_cur)
                              : INT_MAX;
  return true;
}

[[noreturn]] void ReportFailure(int fd, LaunchStage stage, int errnum) {
  const LaunchFailure failure = {stage, errnum};
  // Shorter than PIPE_BUF, so written whole or not at all.
  ssize_t ignored = write(fd, &failure, sizeof(failure));
  static_cast<void>(ignored);
  _exit(127);
}

// The program's process, made to look newly started: default signal
// handling, nothing blocked, the null device for its standard streams and
// no other descriptor but the report pipe, which its exec closes.
[[noreturn]] void RunProgram(const LaunchPlan& plan, int reportFd) {
  struct sigaction defaults = {};
  defaults.sa_handler = SIG_DFL;
  for (int signal = 1; signal < NSIG; ++signal) sigaction(signal, &defaults, nullptr);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);

  const int report = fcntl(reportFd, F_DUPFD_CLOEXEC, 3);
  if (report < 0) ReportFailure(reportFd, LaunchStage::kStreams, errno);
  const int null = open("/dev/null", O_RDWR);
  if (null < 0) ReportFailure(report, LaunchStage::kStreams, errno);
  for (int stream = 0; stream < 3; ++stream) {
    if (dup2(null, stream) < 0) ReportFailure(report, LaunchStage::kStreams, errno);
  }
  if (dup2(report, 3) < 0 || fcntl(3, F_SETFD, FD_CLOEXEC) < 0) {
    ReportFailure(report, LaunchStage::kStreams, errno);
  }
  if (close_range(4, ~0U, 0) != 0) {
    for (int fd = 4; fd < plan.descriptorLimit; ++fd) close(fd);
  }

  if (!plan.directory.empty() && chdir(plan.directory.c_str()) != 0) {
    ReportFailure(3, LaunchStage::kDirectory, errno);
  }
  execve(plan.file.c_str(), plan.argv.data(), plan.envp.data());
  ReportFailure(3, LaunchStage::kExec, errno);
}

// The first child: a session of its own, whose leader it stays, so that the
// program can never gain a controlling terminal.
[[noreturn]] void StartProgram(const LaunchPlan& plan, int reportFd) {
  setsid();
  const pid_t program = fork();
  if (program < 0) ReportFailure(reportFd, LaunchStage::kFork, errno);
  if (program == 0) RunProgram(plan, reportFd);
  _exit(0);
}

// A missing file is told from a missing folder, as Windows does.
DWORD LaunchError(const LaunchFailure& failure, const LaunchPlan& plan) {
  const bool missing = failure.errnum == ENOENT || failure.errnum == ENOTDIR;
  if (failure.stage == LaunchStage::kDirectory && missing) return ERROR_DIRECTORY;
  if (failure.stage == LaunchStage::kExec && missing) return MissingPathError(plan.file);
  if (failure.errnum == ENOEXEC) return ERROR_BAD_EXE_FORMAT;
  return Win32ErrorFromErrno(failure.errnum);
}

// ERROR_SUCCESS once the program runs, else the reason it does not.
DWORD Launch(const LaunchPlan& plan) {
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) return Win32ErrorFromErrno(errno);
  // No handler of the caller's may run in a child before RunProgram resets
  // them.
  sigset_t all;
  sigset_t previous;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &previous);
  const pid_t child = fork();
  const int forkError = errno;
  if (child == 0) StartProgram(plan, report[1]);
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  close(report[1]);
  if (child < 0) {
    close(report[0]);
    return Win32ErrorFromErrno(forkError);
  }
  // ECHILD: a handler of the caller's, or ignoring SIGCHLD, reaped it.
  while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
  }
  LaunchFailure failure = {};
  size_t received = 0;
  while (received < sizeof(failure)) {
    const ssize_t count =
        read(report[0], reinterpret_cast<char*>(&failure) + received, sizeof(failure) - received);
    if (count > 0) {
      received += static_cast<size_t>(count);
    } else if (count == 0 || errno != EINTR) {
      break;
    }
  }
  close(report[0]);
  if (received == 0) return ERROR_SUCCESS;
  return received == sizeof(failure) ? LaunchError(failure, plan) : ERROR_GEN_FAILURE;
}

HINSTANCE InstanceResult(DWORD code) {
  INT_PTR value;
  switch (code) {
    case ERROR_SUCCESS:
      value = 42;
      break;
    case ERROR_FILE_NOT_FOUND:
      value = SE_ERR_FNF;
      break;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_DIRECTORY:
      value = SE_ERR_PNF;
      break;
    case ERROR_NOT_ENOUGH_MEMORY:
      value = SE_ERR_OOM;
      break;
    case ERROR_BAD_EXE_FORMAT:
      value = ERROR_BAD_FORMAT;
      break;
    case ERROR_NO_ASSOCIATION:
      value = SE_ERR_NOASSOC;
      break;
    default:  // ERROR_ACCESS_DENIED, and the codes without a value of their own
      value = SE_ERR_ACCESSDENIED;
      break;
  }
  return reinterpret_cast<HINSTANCE>(value);
}

DWORD ShellExecute(const SHELLEXECUTEINFOW& info) {
  if ((info.fMask & kRefusedMasks) != 0) return ERROR_NOT_SUPPORTED;
  if (!IsOpenVerb(info.lpVerb)) return ERROR_NO_ASSOCIATION;
  try {
    LaunchPlan plan;
    if (!MakePlan(info, &plan)) return GetLastError();
    return Launch(plan);
  } catch (const std::bad_alloc&) {
    return ERROR_NOT_ENOUGH_MEMORY;
  }
}

}  // namespace
}  // namespace platform

BOOL WINAPI ShellExecuteExW(SHELLEXECUTEINFOW* info) {
  if (info == nullptr || info->cbSize != sizeof(SHELLEXECUTEINFOW)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const DWORD code = platform::ShellExecute(*info);
  info->hInstApp = platform::InstanceResult(code);
  if (code != ERROR_SUCCESS) {
    SetLastError(code);
    return FALSE;
  }
  return TRUE;
}
