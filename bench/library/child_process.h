// ChildProcess: a program started as a separate process, with the
// benchmark's environment, its standard output readable through a pipe and
// its standard error inherited or sent to the same pipe.
#ifndef BENCH_LIBRARY_CHILD_PROCESS_H_
#define BENCH_LIBRARY_CHILD_PROCESS_H_

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace bench {

class ChildProcess {
 public:
  // A descriptor of this process that the child gets under another number.
  struct Handover {
    int ours;
    int theirs;
  };

  // Starts program (looked up on PATH when it has no slash) with arguments;
  // throws std::system_error when it cannot.
  ChildProcess(const std::filesystem::path& program, const std::vector<std::string>& arguments,
               const std::vector<Handover>& handovers = {}, bool errorsToOutput = false);
  // Waits for the process if nobody has.
  ~ChildProcess();

  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t pid() const { return pid_; }

  // Sends signal to the process unless it has been waited for.
  void Signal(int signal);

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
