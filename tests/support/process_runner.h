// ChildProcess: a program run with a given standard input, its standard
// output and standard error captured apart, and its exit code; it inherits
// the environment of the test process as it is when started.
//
//   ChildProcess child(program, {"invoke", "echo", "upper", "x"});
//   ChildProcess::Result result = child.Wait();
#ifndef TESTS_SUPPORT_PROCESS_RUNNER_H_
#define TESTS_SUPPORT_PROCESS_RUNNER_H_

#include <filesystem>
#include <string>
#include <vector>

namespace test_agent {

class ChildProcess {
 public:
  struct Result {
    // -1 when the program could not be started or did not end normally.
    int exitCode = -1;
    // What the program wrote, with each CR LF read as LF.
    std::string out;
    std::string err;
  };

  // Starts program (UTF-8 path) with arguments; input is all of its
  // standard input.
  ChildProcess(const std::string& program, const std::vector<std::string>& arguments,
               const std::string& input = "");
  // Waits for the program if Wait has not.
  ~ChildProcess();

  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // Until the program ends; once.
  Result Wait();

 private:
  std::filesystem::path folder_;
  // The process's handle on Windows, its process id elsewhere.
  void* process_ = nullptr;
  bool waited_ = false;
  int exitCode_ = -1;
};

// Starts program and waits for it.
ChildProcess::Result RunProcess(const std::string& program,
                                const std::vector<std::string>& arguments,
                                const std::string& input = "");

// name in the folder of the running test program.
std::string BesideTestProgram(const std::string& name);

}  // namespace test_agent

#endif  // TESTS_SUPPORT_PROCESS_RUNNER_H_
