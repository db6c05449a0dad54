// CpuPlacement: where the two processes of a measured call run, the host
// (this process) and its peer (the agent, or the raw ping-pong's server).
// On a virtual machine waking a halted CPU costs tens of microseconds, so
// the same round trip takes very different times depending on whether both
// processes share a CPU, run on two CPUs that stay awake, or go wherever the
// scheduler puts them; each figure is measured in all three, and compared
// only with figures of the same placement.
#ifndef BENCH_LIBRARY_CPU_PLACEMENT_H_
#define BENCH_LIBRARY_CPU_PLACEMENT_H_

#include <sched.h>
#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

#include "child_process.h"

namespace bench {

enum class Placement {
  kOneCpu,       // host and peer on the same CPU
  kTwoBusyCpus,  // host on one CPU, peer on another, both kept from halting
  kUnpinned,     // both on every CPU the benchmark was given
};

inline constexpr Placement kPlacements[] = {Placement::kOneCpu, Placement::kTwoBusyCpus,
                                            Placement::kUnpinned};

// The placement's part of a benchmark name: "one_cpu", "two_busy_cpus",
// "unpinned".
const char* PlacementName(Placement placement);

class CpuPlacement {
 public:
  // The CPUs are the two given in RZ_BENCH_CPUS ("A,B"), else the last two
  // of those this process may use. Starts spinner (cpu_spinner.c) on both,
  // stopped; throws when it cannot.
  explicit CpuPlacement(const std::filesystem::path& spinner);
  ~CpuPlacement();

  CpuPlacement(const CpuPlacement&) = delete;
  CpuPlacement& operator=(const CpuPlacement&) = delete;

  // Moves every thread of this process and of peer where placement puts
  // them (threads they start later follow their creator), runs the spinner
  // for kTwoBusyCpus only, and reads every thread's CPUs back. False, with
  // the reason, when a thread is not where it should be.
  bool Apply(Placement placement, pid_t peer, std::string* error);

  // The CPUs of the placement, for the report.
  std::string Describe(Placement placement) const;

 private:
  CpuPlacement(const std::filesystem::path& spinner, const cpu_set_t& given);
  CpuPlacement(const std::filesystem::path& spinner, const cpu_set_t& given,
               const std::vector<int>& chosen);

  const cpu_set_t& HostCpus(Placement placement) const;
  const cpu_set_t& PeerCpus(Placement placement) const;

  cpu_set_t given_;  // every CPU this process could use at the start
  int firstCpu_;     // the host's CPU when pinned, and the peer's on one CPU
  int secondCpu_;    // the peer's CPU on two CPUs
  cpu_set_t first_;
  cpu_set_t second_;
  ChildProcess spinner_;  // spins on both CPUs while continued
  bool spinning_;
};

}  // namespace bench

#endif  // BENCH_LIBRARY_CPU_PLACEMENT_H_
