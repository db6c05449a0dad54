// LatencySample: the time of every call of one benchmark run, reported as
// its median and 99th percentile, since the mean hides the tail.
#ifndef BENCH_LIBRARY_LATENCY_SAMPLE_H_
#define BENCH_LIBRARY_LATENCY_SAMPLE_H_

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace bench {

class LatencySample {
 public:
  void Add(std::chrono::nanoseconds elapsed) { times_.push_back(elapsed.count()); }

  // The counters <prefix>median_ns and <prefix>p99_ns (nearest rank).
  void Report(benchmark::State& state, const std::string& prefix = "");

 private:
  std::vector<std::int64_t> times_;
};

}  // namespace bench

#endif  // BENCH_LIBRARY_LATENCY_SAMPLE_H_
