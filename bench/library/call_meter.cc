/*
 * Measures what a timed loop costs the host and its peer, in CPU time and in system calls. The
 * constructor places both processes and reads their CPU clocks, the benchmark then runs its loop,
 * and Finish turns the differences into counters. System calls are counted in a separate phase
 * with fresh threads, so that perf doesn't disturb the timed loop. Those counts stay in a map
 * shared by the whole process, and later runs with the same key report them again.
 */
#include "call_meter.h"

#include <unistd.h>

#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "process_cost.h"

namespace bench {
namespace {

struct PerCall {
  double host;
  double peer;
};

// The counted phase: threads callers at once, kCountedCalls in all, inside
// a window of perf on host and peer. perf starts once every thread is
// ready, so that it finds them all when it attaches.
std::optional<PerCall> CountSyscalls(int threads, const CallerFactory& makeCaller, pid_t peer) {
  // Integer division: 3 threads make 666 calls each, 1998 in all, so the averages below divide by
  // callsEach * threads and not by kCountedCalls.
  const int callsEach = kCountedCalls / threads;
  std::mutex mutex;
  std::condition_variable changed;
  int ready = 0;        // guarded by mutex
  bool go = false;      // guarded by mutex
  int done = 0;         // guarded by mutex
  bool failed = false;  // guarded by mutex
  std::vector<std::thread> workers;
  for (int i = 0; i < threads; ++i) {
    workers.emplace_back([&] {
      // Made before the thread reports ready, so the work of setting up a caller falls outside the
      // window.
      const Caller call = makeCaller();
      std::unique_lock<std::mutex> hold(mutex);
      ++ready;
      changed.notify_all();
      changed.wait(hold, [&] { return go; });
      hold.unlock();
      bool succeeded = true;
      for (int n = 0; n < callsEach && succeeded; ++n) succeeded = call();
      hold.lock();
      failed = failed || !succeeded;
      // A thread whose call failed still counts as done; otherwise the wait for all threads would
      // never end.
      ++done;
      changed.notify_all();
    });
  }
  std::unique_lock<std::mutex> hold(mutex);
  changed.wait(hold, [&] { return ready == threads; });
  SyscallWindow window({getpid(), peer});
  const bool opened = window.Open();
  // Set even when the window did not open, because the workers wait for it and must finish before
  // they can be joined.
  go = true;
  changed.notify_all();
  changed.wait(hold, [&] { return done == threads; });
  hold.unlock();
  const bool closed = opened && window.Close();
  // Joined before any return, since destroying a joinable std::thread terminates the process.
  for (std::thread& worker : workers) worker.join();
  if (!closed || failed) return std::nullopt;
  const std::vector<std::int64_t> counts = window.Finish();
  if (counts.size() != 2) return std::nullopt;
  const double calls = static_cast<double>(callsEach) * threads;
  return PerCall{static_cast<double>(counts[0]) / calls, static_cast<double>(counts[1]) / calls};
}

// The counts of each benchmark's counted phase, by key; nullopt when it
// could not count. Only thread 0 of one benchmark at a time uses it.
std::map<std::string, std::optional<PerCall>>& Counted() {
  static std::map<std::string, std::optional<PerCall>> counted;
  return counted;
}

}  // namespace

CallMeter::CallMeter(benchmark::State& state, CpuPlacement& cpus, Placement placement, pid_t peer,
                     const char* family)
    : state_(state),
      peer_(peer),
      key_(std::string(family) + "/" + PlacementName(placement) +
           "/threads:" + std::to_string(state.threads())),
      measuring_(state.thread_index() == 0) {
  if (!measuring_) return;
  std::string error;
  if (!cpus.Apply(placement, peer, &error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  // Read after the placement, so the cost of moving the threads is not charged to the calls.
  hostStart_ = ProcessCpuNs(getpid());
  peerStart_ = ProcessCpuNs(peer);
}

void CallMeter::Finish(const CallerFactory& makeCaller) {
  if (!measuring_ || state_.error_occurred()) return;
  using benchmark::Counter;
  // Both clocks are read before anything else, because the counted phase below makes calls of its
  // own that would add CPU time.
  const std::int64_t hostEnd = ProcessCpuNs(getpid());
  const std::int64_t peerEnd = ProcessCpuNs(peer_);
  if (hostStart_ >= 0 && hostEnd >= 0) {
    // kAvgIterations has the library divide by the iterations: 6,000,000 ns over 2000 iterations
    // is reported as 3000.
    state_.counters["host_cpu_per_call_ns"] =
        Counter(static_cast<double>(hostEnd - hostStart_), Counter::kAvgIterations);
  }
  if (peerStart_ >= 0 && peerEnd >= 0) {
    state_.counters["peer_cpu_per_call_ns"] =
        Counter(static_cast<double>(peerEnd - peerStart_), Counter::kAvgIterations);
  }
  auto found = Counted().find(key_);
  if (found == Counted().end()) {
    std::optional<PerCall> counts;
    if (SyscallCounting().rfind("n/a", 0) != 0) {
      counts = CountSyscalls(state_.threads(), makeCaller, peer_);
    }
    // An empty result is stored too, so a benchmark that could not be counted is not tried again
    // by its later runs.
    found = Counted().emplace(key_, counts).first;
  }
  if (found->second) {
    state_.counters["host_syscalls_per_call"] = found->second->host;
    state_.counters["peer_syscalls_per_call"] = found->second->peer;
  }
}

const std::string& SyscallCounting() {
  // A trial window over this process goes through Open, Close and Finish in the order
  // CountSyscalls uses, so a failure at any step shows up here with its reason.
  static const std::string counting = [] {
    SyscallWindow window({getpid()});
    if (!window.Open() || !window.Close()) return "n/a: " + window.error();
    if (window.Finish().empty()) return "n/a: " + window.error();
    return "perf stat -e raw_syscalls:sys_enter over " + std::to_string(kCountedCalls) +
           " calls after the first timed run of each benchmark";
  }();
  return counting;
}

}  // namespace bench
