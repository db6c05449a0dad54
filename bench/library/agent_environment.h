// AgentEnvironment: points the client library of this process, and every
// process it starts, at the reference agent of this build, with a pipe
// folder of its own so that the benchmark neither meets nor disturbs an
// agent of the tests or of the user. Construct it before the first library
// call: the library reads these variables when it first needs them.
#ifndef BENCH_LIBRARY_AGENT_ENVIRONMENT_H_
#define BENCH_LIBRARY_AGENT_ENVIRONMENT_H_

#include <sys/types.h>

#include <chrono>
#include <filesystem>

namespace bench {

class AgentEnvironment {
 public:
  // How long the agent runs on after its last client goes.
  static constexpr int kIdleExitSeconds = 1;

  AgentEnvironment();
  // Waits for the agent to end, then removes the folder.
  ~AgentEnvironment();

  AgentEnvironment(const AgentEnvironment&) = delete;
  AgentEnvironment& operator=(const AgentEnvironment&) = delete;

  // A program built into the folder of this one.
  static std::filesystem::path Program(const char* name);

  // The installed agent executable.
  static std::filesystem::path AgentExecutable();

  const std::filesystem::path& PipeFolder() const { return pipeFolder_; }

  // True while an agent serves its pipes in the folder.
  bool AgentRunning() const;

  // The socket of the agent's main pipe, or empty while there is none.
  std::filesystem::path MainPipe() const;

  // The process serving the main pipe, as the pipe's socket tells it; -1
  // while there is none. The agent sees a client come and go.
  pid_t AgentPid() const;

  // Waits until no agent serves the folder; false when one still does after
  // limit.
  bool AwaitAgentEnd(std::chrono::milliseconds limit) const;

 private:
  std::filesystem::path pipeFolder_;
};

}  // namespace bench

#endif  // BENCH_LIBRARY_AGENT_ENVIRONMENT_H_
