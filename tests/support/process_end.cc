#include "support/process_end.h"

#ifdef _WIN32
#include "platform/win32.h"
// After windows.h, which it needs.
#include <psapi.h>
#else
#include <errno.h>
#include <poll.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "support/wait.h"
#endif

namespace test_agent {

bool ProcessRuns(std::uint32_t pid) { return !AwaitProcessEnd(pid, std::chrono::milliseconds(0)); }

#ifdef _WIN32

bool AwaitProcessEnd(std::uint32_t pid, std::chrono::milliseconds timeout) {
  HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, pid);
  // The id names no process any more.
  if (process == nullptr) return GetLastError() == ERROR_INVALID_PARAMETER;
  const DWORD result = WaitForSingleObject(process, static_cast<DWORD>(timeout.count()));
  CloseHandle(process);
  return result == WAIT_OBJECT_0;
}

std::int64_t PeakResidentBytes(std::uint32_t pid) {
  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
  if (process == nullptr) return -1;
  PROCESS_MEMORY_COUNTERS counters = {};
  const BOOL told = K32GetProcessMemoryInfo(process, &counters, sizeof counters);
  CloseHandle(process);
  return told ? static_cast<std::int64_t>(counters.PeakWorkingSetSize) : -1;
}

#else

namespace {

// Whether the process's entry in /proc shows it ended: gone, or a zombie
// that nobody has reaped yet.
bool EntryShowsEnd(std::uint32_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(stat, line);
  // The state follows the command's name in parentheses.
  const std::size_t name = line.rfind(')');
  if (name == std::string::npos || name + 2 >= line.size()) return true;
  return line[name + 2] == 'Z' || line[name + 2] == 'X';
}

}  // namespace

// A descriptor that becomes readable once the process has ended, whoever its
// parent is; it does not wait for the process to be reaped. Where the call
// is unknown (valgrind does not know it), the process's entry is looked at
// until it shows the end.
bool AwaitProcessEnd(std::uint32_t pid, std::chrono::milliseconds timeout) {
  const int process = static_cast<int>(syscall(SYS_pidfd_open, static_cast<pid_t>(pid), 0));
  if (process < 0 && errno == ENOSYS) {
    return WaitUntil(
        "the process to end", [pid] { return EntryShowsEnd(pid); }, timeout);
  }
  if (process < 0) return errno == ESRCH;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  pollfd ended = {process, POLLIN, 0};
  int result;
  do {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    result = poll(&ended, 1, left.count() > 0 ? static_cast<int>(left.count()) : 0);
  } while (result < 0 && errno == EINTR);
  close(process);
  return result > 0;
}

std::int64_t PeakResidentBytes(std::uint32_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stoll(line.substr(6)) * 1024;
  }
  return -1;
}

#endif

}  // namespace test_agent
