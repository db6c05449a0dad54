#include "process_cost.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <sstream>
#include <system_error>

#include "child_process.h"

namespace bench {
namespace {

constexpr char kEvent[] = "raw_syscalls:sys_enter";
// The descriptors perf reads its commands from and acknowledges them on.
constexpr int kPerfControl = 3;
constexpr int kPerfAcknowledge = 4;

// One end of a connected socket pair for perf, the other for us: perf reads
// its commands and writes its acknowledgements on the same socket, and a
// send to a perf that has ended fails instead of raising SIGPIPE.
struct ControlSocket {
  ControlSocket() {
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
      throw std::system_error(errno, std::generic_category(), "socketpair");
    }
  }
  ~ControlSocket() {
    for (const int end : ends) {
      if (end >= 0) close(end);
    }
  }
  void ClosePerfEnd() {
    close(ends[1]);
    ends[1] = -1;
  }
  int ours() const { return ends[0]; }
  int perfs() const { return ends[1]; }

  int ends[2];
};

// perf's first two lines of output on one line, for an error text.
std::string Gist(const std::string& output) {
  std::istringstream lines(output);
  std::string gist;
  int taken = 0;
  for (std::string line; taken < 2 && std::getline(lines, line);) {
    if (line.empty()) continue;
    gist += (taken++ ? " " : "") + line;
  }
  return gist.empty() ? "no output" : gist;
}

}  // namespace

std::int64_t ProcessCpuNs(pid_t pid) {
  clockid_t clock;
  timespec time;
  if (clock_getcpuclockid(pid, &clock) != 0 || clock_gettime(clock, &time) != 0) return -1;
  return static_cast<std::int64_t>(time.tv_sec) * 1000000000 + time.tv_nsec;
}

// One perf stat on one process, its counting off until "enable".
struct SyscallWindow::Counter {
  explicit Counter(pid_t pid)
      : perf("perf",
             {"stat", "-e", kEvent, "-x", ",", "--log-fd", "1", "-D", "-1", "--control",
              "fd:" + std::to_string(kPerfControl) + "," + std::to_string(kPerfAcknowledge), "-p",
              std::to_string(pid)},
             {{control.perfs(), kPerfControl}, {control.perfs(), kPerfAcknowledge}}, true) {
    control.ClosePerfEnd();
  }

  ~Counter() {
    perf.Signal(SIGKILL);
    perf.Wait();
  }

  // Sends command; true once perf has acknowledged it.
  bool Send(const char* command) {
    const std::string line = std::string(command) + "\n";
    if (send(control.ours(), line.data(), line.size(), MSG_NOSIGNAL) !=
        static_cast<ssize_t>(line.size())) {
      return false;
    }
    // "ack\n", with a null byte after it that may come in a read of its own.
    char reply[16];
    for (;;) {
      const ssize_t count = read(control.ours(), reply, sizeof reply);
      if (count > 0) {
        if (std::memchr(reply, '\n', static_cast<size_t>(count)) != nullptr) return true;
      } else if (count == 0 || errno != EINTR) {
        return false;
      }
    }
  }

  ControlSocket control;
  ChildProcess perf;
};

SyscallWindow::SyscallWindow(const std::vector<pid_t>& processes) {
  try {
    for (const pid_t pid : processes) counters_.push_back(std::make_unique<Counter>(pid));
  } catch (const std::system_error& failure) {
    error_ = std::string("perf: ") + failure.what();
    counters_.clear();
  }
}

SyscallWindow::~SyscallWindow() = default;

bool SyscallWindow::Open() { return Command("enable"); }

bool SyscallWindow::Close() { return Command("disable"); }

bool SyscallWindow::Command(const char* command) {
  if (counters_.empty()) return false;
  for (const auto& counter : counters_) {
    if (!counter->Send(command)) {
      // perf has ended: its output says why.
      error_ = "perf stat: " + Gist(counter->perf.ReadOutput());
      counters_.clear();
      return false;
    }
  }
  return true;
}

std::vector<std::int64_t> SyscallWindow::Finish() {
  std::vector<std::int64_t> counts;
  for (const auto& counter : counters_) {
    counter->perf.Signal(SIGINT);
    const std::string output = counter->perf.ReadOutput();
    // "COUNT,,raw_syscalls:sys_enter,...", among perf's notes.
    std::istringstream lines(output);
    std::int64_t count = -1;
    for (std::string line; std::getline(lines, line);) {
      if (line.find(std::string(",") + kEvent + ",") == std::string::npos) continue;
      char* end = nullptr;
      const long long value = std::strtoll(line.c_str(), &end, 10);
      if (end != line.c_str() && *end == ',') count = value;
    }
    if (count < 0) {
      error_ = "perf stat: " + Gist(output);
      return {};
    }
    counts.push_back(count);
  }
  return counts;
}

}  // namespace bench
