/*
 * Starts a program with posix_spawnp, collects its output through a pipe and reaps it exactly
 * once. The constructor first duplicates the descriptors to hand over, then lets the spawn's file
 * actions put them under the child's numbers. ReadOutput drains the pipe to its end, and Wait
 * stores the exit status, which also tells Signal that the pid is no longer to be used.
 */
#include "child_process.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <system_error>

extern char** environ;

namespace bench {
namespace {

// Distinct from all that Wait stores, which is an exit status of 0 to 255, or -1.
constexpr int kNotWaited = -2;

[[noreturn]] void RaiseErrno(int code, const char* what) {
  throw std::system_error(code, std::generic_category(), what);
}

}  // namespace

ChildProcess::ChildProcess(const std::filesystem::path& program,
                           const std::vector<std::string>& arguments,
                           const std::vector<Handover>& handovers, bool errorsToOutput)
    : pid_(-1), output_(-1), status_(kNotWaited) {
  // Copies above every number handed over, so that no dup2 in the child
  // overwrites a descriptor that a later one copies.
  int lowest = STDERR_FILENO + 1;
  // Swapping 3 and 5 gives lowest = 6: both copies land at 6 or above, so writing 3 in the child
  // can't destroy the source for 5.
  for (const Handover& handover : handovers) lowest = std::max(lowest, handover.theirs + 1);
  std::vector<int> copies;
  auto closeCopies = [&copies] {
    for (const int copy : copies) close(copy);
  };
  for (const Handover& handover : handovers) {
    const int copy = fcntl(handover.ours, F_DUPFD_CLOEXEC, lowest);
    if (copy < 0) {
      // Saved first, because the close calls may change errno.
      const int error = errno;
      closeCopies();
      RaiseErrno(error, "fcntl");
    }
    copies.push_back(copy);
  }
  int pipe[2];
  if (pipe2(pipe, O_CLOEXEC) != 0) {
    const int error = errno;
    closeCopies();
    RaiseErrno(error, "pipe2");
  }
  std::vector<std::string> texts = {program.string()};
  texts.insert(texts.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  // argv points into texts, so texts must be complete by now: growing it later could move the
  // strings.
  for (std::string& text : texts) argv.push_back(text.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe[1], STDOUT_FILENO);
  if (errorsToOutput) posix_spawn_file_actions_adddup2(&actions, pipe[1], STDERR_FILENO);
  // A dup2's copy stays open across the exec.
  for (size_t i = 0; i < copies.size(); ++i) {
    posix_spawn_file_actions_adddup2(&actions, copies[i], handovers[i].theirs);
  }
  const int code = posix_spawnp(&pid_, texts[0].c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  closeCopies();
  // While this process held the write end, ReadOutput would never see the end of the output.
  close(pipe[1]);
  if (code != 0) {
    close(pipe[0]);
    RaiseErrno(code, "posix_spawn");
  }
  output_ = pipe[0];
}

ChildProcess::~ChildProcess() {
  // Closed before the wait, so a child blocked on a full pipe gets a write error or SIGPIPE
  // instead of blocking for good.
  close(output_);
  Wait();
}

void ChildProcess::Signal(int signal) {
  // Until it is waited for, an ended child keeps its pid, so the signal can't reach another
  // process that was given the same number.
  if (status_ == kNotWaited) kill(pid_, signal);
}

std::string ChildProcess::ReadOutput() {
  std::string output;
  char buffer[512];
  for (;;) {
    const ssize_t count = read(output_, buffer, sizeof buffer);
    if (count > 0) {
      output.append(buffer, static_cast<size_t>(count));
    } else if (count == 0 || errno != EINTR) {
      return output;
    }
  }
}

int ChildProcess::Wait() {
  if (status_ != kNotWaited) return status_;
  int status = 0;
  while (waitpid(pid_, &status, 0) < 0) {
    if (errno != EINTR) return status_ = -1;
  }
  status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return status_;
}

}  // namespace bench
