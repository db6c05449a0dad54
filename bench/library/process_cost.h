// What a process spends on the calls measured: its CPU time, and the system
// calls of all its threads, counted by perf (raw_syscalls:sys_enter) while
// a window is open.
#ifndef BENCH_LIBRARY_PROCESS_COST_H_
#define BENCH_LIBRARY_PROCESS_COST_H_

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace bench {

// The CPU time of every thread of process pid so far, those that ended
// included, in nanoseconds; -1 when it cannot be read.
std::int64_t ProcessCpuNs(pid_t pid);

// Counts the system calls of some processes between Open and Close: a
// perf stat attached to every thread of each, and the threads they start,
// with counting held off outside the window. Each step waits for perf's
// acknowledgement, so that the window holds exactly what runs between.
class SyscallWindow {
 public:
  explicit SyscallWindow(const std::vector<pid_t>& processes);
  ~SyscallWindow();

  SyscallWindow(const SyscallWindow&) = delete;
  SyscallWindow& operator=(const SyscallWindow&) = delete;

  // False, with the reason in error(), when perf does not count.
  bool Open();
  bool Close();

  // After Close: the counts, one per process in order; empty, with the
  // reason in error(), when perf did not count.
  std::vector<std::int64_t> Finish();

  const std::string& error() const { return error_; }

 private:
  struct Counter;
  bool Command(const char* command);

  std::vector<std::unique_ptr<Counter>> counters_;
  std::string error_;
};

}  // namespace bench

#endif  // BENCH_LIBRARY_PROCESS_COST_H_
