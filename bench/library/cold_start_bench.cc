// The first Invoke of a fresh host with no agent running, the library
// starting the reference agent; beside it the agent's own start, from its
// exec to its main pipe taking a client, which is the part of the cold start
// that is not the launcher's wait. Each iteration waits, untimed, until the
// agent of the one before has ended.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "agent_environment.h"
#include "child_process.h"
#include "latency_sample.h"
#include "raw_ping_pong.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kAgentEndLimit = std::chrono::seconds(60);
constexpr auto kAgentStartLimit = std::chrono::seconds(30);
constexpr auto kPipePollInterval = std::chrono::microseconds(200);
constexpr int kSamples = 3;

bench::AgentEnvironment& Environment() {
  static bench::AgentEnvironment environment;
  return environment;
}

bool AwaitNoAgent(benchmark::State& state) {
  if (Environment().AwaitAgentEnd(kAgentEndLimit)) return true;
  state.SkipWithError("the agent of the previous sample did not end");
  return false;
}

void BM_ColdStartInvoke(benchmark::State& state) {
  bench::LatencySample invoke;
  bench::LatencySample process;
  for (auto _ : state) {
    if (!AwaitNoAgent(state)) break;
    const Clock::time_point start = Clock::now();
    bench::ChildProcess host(bench::AgentEnvironment::Program("cold_start_host"), {});
    const std::string output = host.ReadOutput();
    const bool succeeded = host.Wait() == 0;
    process.Add(Clock::now() - start);
    if (!succeeded) {
      state.SkipWithError("the host's Invoke failed");
      break;
    }
    const std::chrono::nanoseconds elapsed(std::stoll(output));
    state.SetIterationTime(std::chrono::duration<double>(elapsed).count());
    invoke.Add(elapsed);
  }
  invoke.Report(state);
  process.Report(state, "process_");
}
BENCHMARK(BM_ColdStartInvoke)->Iterations(kSamples)->UseManualTime()->Unit(benchmark::kMillisecond);

// Connects as soon as the main pipe listens; -1 after the limit.
int ConnectToStartingAgent(Clock::time_point start) {
  while (Clock::now() - start < kAgentStartLimit) {
    const std::filesystem::path pipe = Environment().MainPipe();
    const int fd = pipe.empty() ? -1 : RawConnect(pipe.c_str());
    if (fd >= 0) return fd;
    std::this_thread::sleep_for(kPipePollInterval);
  }
  return -1;
}

void BM_AgentStart(benchmark::State& state) {
  bench::LatencySample sample;
  const std::string idleExit =
      "--idle-exit=" + std::to_string(bench::AgentEnvironment::kIdleExitSeconds);
  for (auto _ : state) {
    if (!AwaitNoAgent(state)) break;
    const Clock::time_point start = Clock::now();
    bench::ChildProcess agent(bench::AgentEnvironment::AgentExecutable(),
                              {idleExit, "--log-file=/dev/null"});
    const int fd = ConnectToStartingAgent(start);
    const Clock::duration elapsed = Clock::now() - start;
    if (fd < 0) {
      state.SkipWithError("the agent's main pipe did not come up");
      break;
    }
    // The agent drops a client that sends nothing, then ends when idle.
    close(fd);
    state.SetIterationTime(std::chrono::duration<double>(elapsed).count());
    sample.Add(elapsed);
  }
  sample.Report(state);
}
BENCHMARK(BM_AgentStart)->Iterations(kSamples)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  Environment();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
