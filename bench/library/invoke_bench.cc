// A host's view of Invoke against the reference agent that the library
// starts: a warm call beside the raw socket floor, the throughput of Invoke
// and InvokeAsync from several host threads, the heap allocations of a warm
// call and the resident memory over many calls; and the agent's cost of
// accepting a new client beside many idle ones.
//
// Every call asks the agent's "echo" service to upper-case "x": on the pipe
// that is a 140-byte request and a 52-byte response, the sizes the raw
// ping-pong moves. Between the two, a raw client sends that request to the
// agent itself, which parts the agent's share of a call from the library's.
//
// Each benchmark of calls runs in the three placements of cpu_placement.h,
// each its own benchmark, so that the interleaved repetitions mix them; its
// CallMeter adds the CPU time and system calls per call of host and peer.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <vector>

#include "agent_environment.h"
#include "call_meter.h"
#include "child_process.h"
#include "counting_malloc.h"
#include "cpu_placement.h"
#include "hestalclient.h"
#include "latency_sample.h"
#include "raw_ping_pong.h"
#include "wire_bytes.h"

namespace {

const bench::AgentEnvironment* environment = nullptr;
bench::CpuPlacement* cpus = nullptr;

using bench::Placement;

using Clock = std::chrono::steady_clock;

constexpr char kService[] = "echo";
constexpr char kFunction[] = "upper";
constexpr char kRequest[] = "x";
constexpr char kResponse[] = "X";

// Calls that open both pooled connections before any measurement.
constexpr int kWarmUpCallsPerConnection = 200;
constexpr auto kServerStartLimit = std::chrono::seconds(10);

// One warm call, the response given back; false when it failed.
bool CallOnce() {
  char* response = Invoke(kService, kFunction, kRequest);
  if (response == nullptr) return false;
  FreeBuffer(response);
  return true;
}

bool CallMany(int count) {
  for (int i = 0; i < count; ++i) {
    if (!CallOnce()) return false;
  }
  return true;
}

// Starts the agent and opens the invocation service's two connections, once
// per process, so that no measurement includes either.
void WarmUp() {
  static std::once_flag once;
  std::call_once(once, [] {
    std::thread second([] { CallMany(kWarmUpCallsPerConnection); });
    CallMany(kWarmUpCallsPerConnection);
    second.join();
  });
}

// The agent's process, asked of its pipe again only when it has gone; every
// thread of a benchmark asks.
pid_t AgentPid() {
  static std::mutex mutex;
  static pid_t agent = -1;  // guarded by mutex
  std::lock_guard<std::mutex> hold(mutex);
  if (agent <= 0 || kill(agent, 0) != 0) agent = environment->AgentPid();
  return agent;
}

// The agent warm and its process where placement puts it, with the host.
void PlaceWithAgent(benchmark::State& state, Placement placement) {
  WarmUp();
  std::string error;
  if (!cpus->Apply(placement, AgentPid(), &error)) state.SkipWithError(error.c_str());
}

// The raw ping-pong's server process and the benchmark's connection to it,
// in a folder of their own.
class RawServer {
 public:
  RawServer()
      : folder_(MakeFolder()),
        socket_(folder_ / "pong.sock"),
        process_(bench::AgentEnvironment::Program("raw_pong_server"), {socket_.string()}),
        fd_(Connect(socket_)) {}

  ~RawServer() {
    close(fd_);
    process_.Wait();
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

  int fd() const { return fd_; }
  pid_t pid() const { return process_.pid(); }

 private:
  static std::filesystem::path MakeFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "rz-bench-raw-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
      throw std::system_error(errno, std::generic_category(), "mkdtemp");
    }
    return pattern;
  }

  // The server listens shortly after it starts.
  static int Connect(const std::filesystem::path& socket) {
    const auto deadline = Clock::now() + kServerStartLimit;
    for (;;) {
      const int fd = RawConnect(socket.c_str());
      if (fd >= 0) return fd;
      if (Clock::now() >= deadline) {
        throw std::system_error(errno, std::generic_category(), "connect raw_pong_server");
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

  std::filesystem::path folder_;
  std::filesystem::path socket_;
  bench::ChildProcess process_;
  int fd_;
};

RawServer& Raw() {
  static RawServer server;
  return server;
}

std::size_t Size(const std::uint8_t* begin, const std::uint8_t* end) {
  return static_cast<std::size_t>(end - begin);
}

// A "qor.invoke" request as a plain client writes it.
struct WireRequest {
  WireRequest(const char* service, const char* function, const char* request)
      : size(Size(bytes, WireInvokeRequest(bytes, service, function, request))) {}
  std::uint8_t bytes[kWireMessageCapacity];
  std::size_t size;
};

// The raw ping-pong's request: the worked example's 140 bytes.
WireRequest RawRequest() { return WireRequest("alpha", "run", "x"); }

// The request of every call to the agent.
WireRequest AgentRequest() { return WireRequest(kService, kFunction, kRequest); }

bool RawCall(int fd, const WireRequest& request) {
  std::uint8_t response[kWorkedResponseSize];
  return RawWriteAll(fd, request.bytes, request.size) == 0 &&
         RawReadAll(fd, response, sizeof response) == 0;
}

void BM_RawPingPong(benchmark::State& state, Placement placement) {
  RawServer& server = Raw();
  const WireRequest request = RawRequest();
  if (request.size != kWorkedRequestSize) state.SkipWithError("the request is not 140 bytes");
  bench::CallMeter meter(state, *cpus, placement, server.pid(), "BM_RawPingPong");
  bench::LatencySample sample;
  for (auto _ : state) {
    const Clock::time_point start = Clock::now();
    if (!RawCall(server.fd(), request)) {
      state.SkipWithError("the raw ping-pong failed");
      break;
    }
    sample.Add(Clock::now() - start);
  }
  sample.Report(state);
  meter.Finish([&server, &request] {
    return [&server, &request] { return RawCall(server.fd(), request); };
  });
}

// A connection of its own to the agent's main pipe, opened as the library
// opens one: stream tag, then handshake. Closed at the end of the run, so
// that the agent serves only the library's connections during the others.
class RawAgentConnection {
 public:
  explicit RawAgentConnection(const std::filesystem::path& pipe) : fd_(RawConnect(pipe.c_str())) {
    RawInitReader(&reader_, fd_);
    std::uint8_t message[kWireMessageCapacity];
    std::uint8_t tag[kWireTagSize];
    opened_ = fd_ >= 0 && RawWriteAll(fd_, message, Size(message, WireTag(message))) == 0 &&
              RawReadAll(fd_, tag, sizeof tag) == 0 && std::memcmp(tag, message, sizeof tag) == 0;
    const std::int32_t pid = static_cast<std::int32_t>(getpid());
    const std::string clientId = "invoke_bench-" + std::to_string(pid);
    opened_ = opened_ &&
              RawWriteAll(fd_, message,
                          Size(message, WireHandshake(message, clientId.c_str(), pid))) == 0 &&
              RawSkipValue(&reader_) == 0;
  }

  ~RawAgentConnection() {
    if (fd_ >= 0) close(fd_);
  }

  RawAgentConnection(const RawAgentConnection&) = delete;
  RawAgentConnection& operator=(const RawAgentConnection&) = delete;

  bool opened() const { return opened_; }

  // Sends one request and reads its answer, a single value.
  bool Call(const std::uint8_t* request, std::size_t size) {
    return RawWriteAll(fd_, request, size) == 0 && RawSkipValue(&reader_) == 0;
  }

 private:
  int fd_;
  bool opened_;
  RawValueReader reader_;
};

// With two threads, two clients: how far the agent alone serves them in
// parallel.
void BM_RawInvokeToAgent(benchmark::State& state, Placement placement) {
  WarmUp();
  RawAgentConnection connection(environment->MainPipe());
  if (!connection.opened()) state.SkipWithError("no connection to the agent");
  bench::CallMeter meter(state, *cpus, placement, AgentPid(), "BM_RawInvokeToAgent");
  const WireRequest request = AgentRequest();
  bench::LatencySample sample;
  for (auto _ : state) {
    const Clock::time_point start = Clock::now();
    if (!connection.Call(request.bytes, request.size)) {
      state.SkipWithError("the agent did not answer");
      break;
    }
    sample.Add(Clock::now() - start);
  }
  state.SetItemsProcessed(state.iterations());
  sample.Report(state);
  meter.Finish([] {
    auto own = std::make_shared<RawAgentConnection>(environment->MainPipe());
    return [own, request = AgentRequest()] {
      return own->opened() && own->Call(request.bytes, request.size);
    };
  });
}

bench::Caller MakeInvokeCaller() { return CallOnce; }

void BM_InvokeRoundTrip(benchmark::State& state, Placement placement) {
  WarmUp();
  bench::CallMeter meter(state, *cpus, placement, AgentPid(), "BM_InvokeRoundTrip");
  bench::LatencySample sample;
  for (auto _ : state) {
    const Clock::time_point start = Clock::now();
    char* response = Invoke(kService, kFunction, kRequest);
    sample.Add(Clock::now() - start);
    if (response == nullptr) {
      state.SkipWithError("Invoke failed");
      break;
    }
    FreeBuffer(response);
  }
  sample.Report(state);
  meter.Finish(MakeInvokeCaller);
}

void BM_InvokeThroughput(benchmark::State& state, Placement placement) {
  WarmUp();
  bench::CallMeter meter(state, *cpus, placement, AgentPid(), "BM_InvokeThroughput");
  for (auto _ : state) {
    if (!CallOnce()) {
      state.SkipWithError("Invoke failed");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations());
  meter.Finish(MakeInvokeCaller);
}

// The callbacks of InvokeAsync, by token, for the host threads that wait for
// them; a callback may come before InvokeAsync has returned its token.
class AsyncCompletions {
 public:
  void Complete(const char* token, bool succeeded) {
    {
      std::lock_guard<std::mutex> hold(mutex_);
      completed_[token] = succeeded;
    }
    changed_.notify_all();
  }

  // Whether the invocation of token got its response.
  bool Await(const char* token) {
    std::unique_lock<std::mutex> hold(mutex_);
    auto found = completed_.end();
    changed_.wait(hold, [&] { return (found = completed_.find(token)) != completed_.end(); });
    const bool succeeded = found->second;
    completed_.erase(found);
    return succeeded;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::unordered_map<std::string, bool> completed_;
};

AsyncCompletions& Completions() {
  static auto* completions = new AsyncCompletions;  // invocation threads may outlive main
  return *completions;
}

// A failed invocation brings an error text in place of the response.
void OnAsyncResponse(const char* /*serviceId*/, const char* asyncToken, const char* response) {
  Completions().Complete(asyncToken, std::strcmp(response, kResponse) == 0);
}

// One invocation, its callback awaited.
bool CallAsyncOnce() {
  char* token = InvokeAsync(OnAsyncResponse, kService, kFunction, kRequest);
  if (token == nullptr) return false;
  const bool succeeded = Completions().Await(token);
  FreeBuffer(token);
  return succeeded;
}

// Each host thread starts one invocation and waits for its callback before
// it starts the next.
void BM_InvokeAsyncThroughput(benchmark::State& state, Placement placement) {
  WarmUp();
  bench::CallMeter meter(state, *cpus, placement, AgentPid(), "BM_InvokeAsyncThroughput");
  for (auto _ : state) {
    if (!CallAsyncOnce()) {
      state.SkipWithError("InvokeAsync failed");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations());
  meter.Finish([] { return CallAsyncOnce; });
}

// A new client's connection (stream tag, handshake), one call and its close,
// while range(0) other clients hold opened connections without a word: what
// the agent's accept and first answer cost beside many idle clients.
void BM_AcceptAndCall(benchmark::State& state) {
  PlaceWithAgent(state, Placement::kUnpinned);
  const std::filesystem::path pipe = environment->MainPipe();
  std::vector<std::unique_ptr<RawAgentConnection>> idle;
  for (std::int64_t i = 0; i < state.range(0); ++i) {
    idle.push_back(std::make_unique<RawAgentConnection>(pipe));
    if (!idle.back()->opened()) {
      state.SkipWithError("an idle connection did not open");
      return;
    }
  }
  const WireRequest request = AgentRequest();
  for (auto _ : state) {
    RawAgentConnection connection(pipe);
    if (!connection.opened() || !connection.Call(request.bytes, request.size)) {
      state.SkipWithError("the agent did not serve a new client");
      break;
    }
  }
}
BENCHMARK(BM_AcceptAndCall)->Arg(1)->Arg(100)->Arg(1000)->UseRealTime();

// Counts inside Invoke and FreeBuffer only; the host's texts are literals.
void BM_InvokeAllocations(benchmark::State& state) {
  PlaceWithAgent(state, Placement::kUnpinned);
  bench::AllocationCount total;
  for (auto _ : state) {
    bench::StartCountingAllocations();
    const bool succeeded = CallOnce();
    const bench::AllocationCount call = bench::StopCountingAllocations();
    if (!succeeded) {
      state.SkipWithError("Invoke failed");
      break;
    }
    total.allocations += call.allocations;
    total.reallocations += call.reallocations;
    total.frees += call.frees;
    total.bytes += call.bytes;
  }
  using benchmark::Counter;
  state.counters["allocations_per_call"] =
      Counter(static_cast<double>(total.allocations), Counter::kAvgIterations);
  state.counters["reallocations_per_call"] =
      Counter(static_cast<double>(total.reallocations), Counter::kAvgIterations);
  state.counters["frees_per_call"] =
      Counter(static_cast<double>(total.frees), Counter::kAvgIterations);
  state.counters["bytes_per_call"] =
      Counter(static_cast<double>(total.bytes), Counter::kAvgIterations);
}
BENCHMARK(BM_InvokeAllocations);

double ResidentKib() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0;
  long resident = 0;
  statm >> pages >> resident;
  return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / 1024;
}

constexpr int kFewCalls = 10000;
constexpr int kManyCalls = 100000;

void BM_InvokeResidentMemory(benchmark::State& state) {
  PlaceWithAgent(state, Placement::kUnpinned);
  double afterFew = 0;
  double afterMany = 0;
  for (auto _ : state) {
    const bool succeeded = CallMany(kFewCalls);
    afterFew = ResidentKib();
    if (!succeeded || !CallMany(kManyCalls - kFewCalls)) {
      state.SkipWithError("Invoke failed");
      break;
    }
    afterMany = ResidentKib();
  }
  state.counters["rss_10k_kib"] = afterFew;
  state.counters["rss_100k_kib"] = afterMany;
  state.counters["rss_growth_kib"] = afterMany - afterFew;
}
BENCHMARK(BM_InvokeResidentMemory)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

// Every benchmark of calls, once for each placement.
void RegisterPlacedBenchmarks() {
  for (const Placement placement : bench::kPlacements) {
    const std::string suffix = std::string("/") + bench::PlacementName(placement);
    auto named = [&suffix](const char* family) { return std::string(family) + suffix; };
    benchmark::RegisterBenchmark(named("BM_RawPingPong").c_str(), BM_RawPingPong, placement);
    benchmark::RegisterBenchmark(named("BM_RawInvokeToAgent").c_str(), BM_RawInvokeToAgent,
                                 placement)
        ->Threads(1)
        ->Threads(2)
        ->UseRealTime();
    benchmark::RegisterBenchmark(named("BM_InvokeRoundTrip").c_str(), BM_InvokeRoundTrip,
                                 placement);
    benchmark::RegisterBenchmark(named("BM_InvokeThroughput").c_str(), BM_InvokeThroughput,
                                 placement)
        ->ThreadRange(1, 8)
        ->UseRealTime();
    benchmark::RegisterBenchmark(named("BM_InvokeAsyncThroughput").c_str(),
                                 BM_InvokeAsyncThroughput, placement)
        ->ThreadRange(1, 8)
        ->UseRealTime();
    benchmark::AddCustomContext(std::string("placement ") + bench::PlacementName(placement),
                                cpus->Describe(placement));
  }
  benchmark::AddCustomContext("syscall counting", bench::SyscallCounting());
}

}  // namespace

// Room for the idle connections of BM_AcceptAndCall in this process and in
// the agent, which the library starts from it and which inherits the limit.
void RaiseDescriptorLimit() {
  rlimit limit;
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return;
  limit.rlim_cur = limit.rlim_max;
  setrlimit(RLIMIT_NOFILE, &limit);
}

int main(int argc, char** argv) {
  RaiseDescriptorLimit();
  // Before the library's first call, and alive until the agent has ended.
  bench::AgentEnvironment agentEnvironment;
  environment = &agentEnvironment;
  bench::CpuPlacement placement(bench::AgentEnvironment::Program("cpu_spinner"));
  cpus = &placement;
  RegisterPlacedBenchmarks();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  Terminate();
  return 0;
}
