/*
 * Gives this process and its children a private pipe folder, then judges the agent's state from
 * that folder alone. The constructor creates the folder and writes its path into the environment,
 * which child processes started later inherit. An empty folder counts as no agent, and a
 * connection to the main pipe's socket tells which process serves it. The destructor waits for the
 * folder to empty before it removes it.
 */
#include "agent_environment.h"

#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <system_error>
#include <thread>

#include "raw_ping_pong.h"

namespace bench {
namespace {

constexpr auto kAgentEndLimit = std::chrono::seconds(60);
constexpr auto kPollInterval = std::chrono::milliseconds(2);

// The main pipe's name begins so; the control pipe's does not.
constexpr char kMainPipePrefix[] = "com.zirvo.qor-";

// Resolves the running binary itself, so the result doesn't depend on the working directory.
std::filesystem::path BinaryFolder() {
  return std::filesystem::read_symlink("/proc/self/exe").parent_path();
}

// Binaries land in <build>/bin, the agent's installation in <build>/agent-root.
std::filesystem::path AgentRoot() { return BinaryFolder().parent_path() / "agent-root"; }

void SetVariable(const char* name, const std::string& value) {
  if (setenv(name, value.c_str(), 1) != 0) {
    throw std::system_error(errno, std::generic_category(), name);
  }
}

}  // namespace

AgentEnvironment::AgentEnvironment() {
  // mkdtemp overwrites the six X's in place, so it needs a writable string, which afterwards holds
  // the real folder name.
  std::string pattern = (std::filesystem::temp_directory_path() / "rz-bench-pipes-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) {
    throw std::system_error(errno, std::generic_category(), "mkdtemp");
  }
  pipeFolder_ = pattern;
  SetVariable("RZ_PIPE_DIR", pipeFolder_.string());
  SetVariable("CommonProgramFiles(x86)", AgentRoot().string());
  SetVariable("zirvo-qor.launchparam", "--idle-exit=" + std::to_string(kIdleExitSeconds));
}

AgentEnvironment::~AgentEnvironment() {
  // The result is dropped: once the limit has passed, the folder is removed even if an agent still
  // runs.
  AwaitAgentEnd(kAgentEndLimit);
  std::error_code ignored;
  std::filesystem::remove_all(pipeFolder_, ignored);
}

std::filesystem::path AgentEnvironment::Program(const char* name) { return BinaryFolder() / name; }

std::filesystem::path AgentEnvironment::AgentExecutable() {
  return AgentRoot() / "Zirvo" / "YAVHestal4" / "YAVHestal.exe";
}

bool AgentEnvironment::AgentRunning() const { return !std::filesystem::is_empty(pipeFolder_); }

std::filesystem::path AgentEnvironment::MainPipe() const {
  for (const auto& entry : std::filesystem::directory_iterator(pipeFolder_)) {
    // With position 0, rfind can match only at the start of the name, which makes this a prefix
    // test.
    if (entry.path().filename().string().rfind(kMainPipePrefix, 0) == 0) return entry.path();
  }
  return {};
}

pid_t AgentEnvironment::AgentPid() const {
  const std::filesystem::path pipe = MainPipe();
  const int fd = pipe.empty() ? -1 : RawConnect(pipe.c_str());
  if (fd < 0) return -1;
  ucred peer = {};
  socklen_t size = sizeof peer;
  const bool known = getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0;
  close(fd);
  return known ? peer.pid : -1;
}

bool AgentEnvironment::AwaitAgentEnd(std::chrono::milliseconds limit) const {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  // The folder is checked before the deadline, so even a limit of zero gets one look.
  while (AgentRunning()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(kPollInterval);
  }
  return true;
}

}  // namespace bench
