#include "latency_sample.h"

#include <algorithm>
#include <cmath>

namespace bench {
namespace {

// The value below which the fraction p of the sorted times lies.
double Percentile(std::vector<std::int64_t>& times, double p) {
  const size_t rank = static_cast<size_t>(std::ceil(p * static_cast<double>(times.size())));
  const size_t index = rank == 0 ? 0 : rank - 1;
  std::nth_element(times.begin(), times.begin() + static_cast<std::ptrdiff_t>(index), times.end());
  return static_cast<double>(times[index]);
}

}  // namespace

void LatencySample::Report(benchmark::State& state, const std::string& prefix) {
  if (times_.empty()) return;
  // Threads that run the same benchmark each have a sample: their average.
  using benchmark::Counter;
  state.counters[prefix + "median_ns"] = Counter(Percentile(times_, 0.5), Counter::kAvgThreads);
  state.counters[prefix + "p99_ns"] = Counter(Percentile(times_, 0.99), Counter::kAvgThreads);
}

}  // namespace bench
