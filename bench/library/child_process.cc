/*
 * Starts a program with its standard output on a pipe and later collects its text and exit status.
 * Call ReadOutput before Wait when the output may be large: a child that fills the pipe blocks
 * until someone reads, and Wait does not.
 */
#include "child_process.h"

#include <errno.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <system_error>

extern char** environ;

namespace bench {
namespace {

// Lies outside what Wait can store, which is 0 to 255 or -1.
constexpr int kNotWaited = -2;

[[noreturn]] void RaiseErrno(int code, const char* what) {
  throw std::system_error(code, std::generic_category(), what);
}

}  // namespace

ChildProcess::ChildProcess(const std::filesystem::path& program,
                           const std::vector<std::string>& arguments)
    : pid_(-1), output_(-1), status_(kNotWaited) {
  int pipe[2];
  // Close-on-exec keeps both pipe ends out of the child; the copy made by dup2 on standard output
  // does not carry the flag.
  if (pipe2(pipe, O_CLOEXEC) != 0) RaiseErrno(errno, "pipe2");
  std::vector<std::string> texts = {program.string()};
  texts.insert(texts.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  // The pointers are taken once texts is complete, since growing it could move the strings.
  for (std::string& text : texts) argv.push_back(text.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe[1], STDOUT_FILENO);
  const int code = posix_spawn(&pid_, texts[0].c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // While this process held a write end, ReadOutput would never see the end of the output.
  close(pipe[1]);
  if (code != 0) {
    close(pipe[0]);
    RaiseErrno(code, "posix_spawn");
  }
  output_ = pipe[0];
}

ChildProcess::~ChildProcess() {
  // Closing first makes a child that is still writing fail instead of blocking on a full pipe,
  // which would hold up Wait.
  close(output_);
  Wait();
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
  // A process can be reaped only once, so later calls return the stored result.
  if (status_ != kNotWaited) return status_;
  int status = 0;
  while (waitpid(pid_, &status, 0) < 0) {
    if (errno != EINTR) return status_ = -1;
  }
  status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return status_;
}

}  // namespace bench
