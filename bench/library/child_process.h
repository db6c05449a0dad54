// ChildProcess: a program of this build started as a separate process, with
// the benchmark's environment, its standard output readable through a pipe
// and its standard error inherited.
#ifndef BENCH_LIBRARY_CHILD_PROCESS_H_
#define BENCH_LIBRARY_CHILD_PROCESS_H_

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace bench {

class ChildProcess {
 public:
  // Starts program with arguments; throws std::system_error when it cannot.
  ChildProcess(const std::filesystem::path& program, const std::vector<std::string>& arguments);
  // Waits for the process if nobody has.
  ~ChildProcess();

  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // Everything the process writes to its standard output, up to its end.
  std::string ReadOutput();

  // Waits for the end; the exit status, or -1 when a signal ended it.
  int Wait();

 private:
  pid_t pid_;
  int output_;
  int status_;
};

}  // namespace bench

#endif  // BENCH_LIBRARY_CHILD_PROCESS_H_
