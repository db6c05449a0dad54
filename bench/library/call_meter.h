// CallMeter: what a benchmark of calls from the host (this process) to a
// peer process reports beside its times, in the placement it runs in. Each
// thread of the benchmark makes one before its timed loop and calls Finish
// after it; thread 0 does the work:
//   host_cpu_per_call_ns, peer_cpu_per_call_ns: the CPU time of all threads
//     of each process over the timed loop, per call;
//   host_syscalls_per_call, peer_syscalls_per_call: the system calls of
//     each per call, counted by perf over a phase of its own after the
//     first timed loop of the benchmark (as many threads, kCountedCalls
//     calls in all) and reported again by the later runs; left out when
//     perf cannot count, which the report shows as n/a.
#ifndef BENCH_LIBRARY_CALL_METER_H_
#define BENCH_LIBRARY_CALL_METER_H_

#include <benchmark/benchmark.h>
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>

#include "cpu_placement.h"

namespace bench {

// One call of a thread of the counted phase; false when it failed.
using Caller = std::function<bool()>;
// Makes a thread's caller, on that thread, before the phase begins.
using CallerFactory = std::function<Caller()>;

inline constexpr int kCountedCalls = 2000;

class CallMeter {
 public:
  // Thread 0 moves host and peer where placement puts them and notes their
  // CPU times; when it cannot, the benchmark is skipped with the reason.
  // family names the benchmark, for the counts kept from its first run.
  CallMeter(benchmark::State& state, CpuPlacement& cpus, Placement placement, pid_t peer,
            const char* family);

  // Thread 0 sets the counters; the first time for this benchmark it also
  // runs the counted phase with threads made by makeCaller.
  void Finish(const CallerFactory& makeCaller);

 private:
  benchmark::State& state_;
  const pid_t peer_;
  const std::string key_;
  const bool measuring_;
  std::int64_t hostStart_ = -1;
  std::int64_t peerStart_ = -1;
};

// How system calls are counted, or "n/a: " and why not, for the report;
// found once, on the first call, by counting this process's own.
const std::string& SyscallCounting();

}  // namespace bench

#endif  // BENCH_LIBRARY_CALL_METER_H_
