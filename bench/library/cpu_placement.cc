/*
 * Pins the host and a peer process to chosen CPUs and runs a spinner process beside them when a
 * placement asks for busy CPUs. Construction records the CPUs this process was given, picks two of
 * them and starts the spinner, stopped at once. Apply then switches between placements: it resumes
 * or stops the spinner and moves the threads of both processes, checking the outcome. The recorded
 * set is what makes it possible to go back to the unpinned placement.
 */
#include "cpu_placement.h"

#include <errno.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <set>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <vector>

namespace bench {
namespace {

// Passes over a process's threads until one finds none it has not moved.
constexpr int kPlacingPasses = 8;

// Reads the mask of the calling thread, so it must run before Apply narrows that mask.
cpu_set_t GivenCpus() {
  cpu_set_t given;
  if (sched_getaffinity(0, sizeof given, &given) != 0) {
    throw std::system_error(errno, std::generic_category(), "sched_getaffinity");
  }
  return given;
}

std::vector<int> CpusOf(const cpu_set_t& set) {
  std::vector<int> cpus;
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (CPU_ISSET(cpu, &set)) cpus.push_back(cpu);
  }
  return cpus;
}

// RZ_BENCH_CPUS, else the last two given; the same CPU twice when only one
// is given.
std::vector<int> ChooseCpus(const cpu_set_t& given) {
  const std::vector<int> cpus = CpusOf(given);
  if (const char* chosen = getenv("RZ_BENCH_CPUS")) {
    std::istringstream list(chosen);
    std::vector<int> pair;
    for (std::string item; std::getline(list, item, ',');) pair.push_back(std::atoi(item.c_str()));
    // The range tests come before CPU_ISSET, which must not be asked about a number outside the
    // set. "2,5" passes when both are in given; "2", "2,2" and "2,5,6" are refused.
    if (pair.size() != 2 || pair[0] == pair[1] || pair[0] < 0 || pair[1] < 0 ||
        pair[0] >= CPU_SETSIZE || pair[1] >= CPU_SETSIZE || !CPU_ISSET(pair[0], &given) ||
        !CPU_ISSET(pair[1], &given)) {
      throw std::invalid_argument(std::string("RZ_BENCH_CPUS=") + chosen +
                                  ": not two different CPUs of this process");
    }
    return pair;
  }
  if (cpus.size() < 2) return {cpus.at(0), cpus.at(0)};
  // Given CPUs 0 to 3, this picks 2 and 3.
  return {cpus[cpus.size() - 2], cpus.back()};
}

cpu_set_t Only(int cpu) {
  cpu_set_t set;
  CPU_ZERO(&set);
  CPU_SET(cpu, &set);
  return set;
}

// "0-3,6": the CPUs of set in ranges.
std::string CpuList(const cpu_set_t& set) {
  const std::vector<int> cpus = CpusOf(set);
  std::string list;
  for (size_t i = 0; i < cpus.size(); ++i) {
    size_t last = i;
    while (last + 1 < cpus.size() && cpus[last + 1] == cpus[last] + 1) ++last;
    if (!list.empty()) list += ",";
    list += std::to_string(cpus[i]);
    if (last > i) list += "-" + std::to_string(cpus[last]);
    // Jumps to the end of the range, and the loop then steps past it. For 0,1,2,3,6 the first turn
    // has i = 0 and last = 3 and writes "0-3"; the next starts at index 4 and writes "6".
    i = last;
  }
  return list;
}

// The threads of process pid now; empty when it is gone.
std::vector<pid_t> Threads(pid_t pid) {
  std::vector<pid_t> threads;
  std::error_code error;
  const std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
  // With the error argument, a process that has gone yields an empty listing instead of an
  // exception.
  for (const auto& entry : std::filesystem::directory_iterator(tasks, error)) {
    threads.push_back(static_cast<pid_t>(std::atoi(entry.path().filename().c_str())));
  }
  return threads;
}

// Moves every thread of pid to cpus, then checks each.
bool Place(pid_t pid, const cpu_set_t& cpus, std::string* error) {
  // A new thread inherits its creator's CPUs, so one started by a thread not yet moved can miss
  // the current listing. Listing again until a pass finds nothing new catches it, and this set
  // keeps threads already handled from counting as new.
  std::set<pid_t> moved;
  for (int pass = 0; pass < kPlacingPasses; ++pass) {
    bool movedAny = false;
    for (const pid_t thread : Threads(pid)) {
      if (!moved.insert(thread).second) continue;
      movedAny = true;
      // ESRCH: the thread has ended since the listing.
      if (sched_setaffinity(thread, sizeof cpus, &cpus) != 0 && errno != ESRCH) {
        *error = "thread " + std::to_string(thread) + " of process " + std::to_string(pid) +
                 ": sched_setaffinity: " + std::strerror(errno);
        return false;
      }
    }
    if (!movedAny) break;
  }
  // Not one thread was listed in the first pass, so there was no process to move.
  if (moved.empty()) {
    *error = "process " + std::to_string(pid) + " is gone";
    return false;
  }
  // Lists afresh, so that threads started since the last pass are checked too. The kernel may also
  // grant fewer CPUs than asked for, which the comparison reveals. A thread that has ended fails
  // the query and is passed over.
  for (const pid_t thread : Threads(pid)) {
    cpu_set_t now;
    if (sched_getaffinity(thread, sizeof now, &now) == 0 && !CPU_EQUAL(&now, &cpus)) {
      *error = "thread " + std::to_string(thread) + " of process " + std::to_string(pid) +
               " runs on CPUs " + CpuList(now) + ", not " + CpuList(cpus);
      return false;
    }
  }
  return true;
}

// Names a shared CPU once: 3 and 3 give "3", while 2 and 3 give "2" and "3".
std::vector<std::string> SpinnerArguments(int first, int second) {
  std::vector<std::string> arguments = {std::to_string(first)};
  if (second != first) arguments.push_back(std::to_string(second));
  return arguments;
}

}  // namespace

// The names become part of CallMeter's keys, so they must differ between placements or their
// system call counts would be mixed up.
const char* PlacementName(Placement placement) {
  switch (placement) {
    case Placement::kOneCpu:
      return "one_cpu";
    case Placement::kTwoBusyCpus:
      return "two_busy_cpus";
    case Placement::kUnpinned:
      break;
  }
  return "unpinned";
}

// The three constructors delegate in a chain, each working out one value the next needs: first the
// given CPUs, then the chosen pair, then the members.
CpuPlacement::CpuPlacement(const std::filesystem::path& spinner)
    : CpuPlacement(spinner, GivenCpus()) {}

CpuPlacement::CpuPlacement(const std::filesystem::path& spinner, const cpu_set_t& given)
    : CpuPlacement(spinner, given, ChooseCpus(given)) {}

// Members are initialized in the order the class declares them, so firstCpu_ and secondCpu_ must
// be declared ahead of first_, second_ and spinner_, which read them.
CpuPlacement::CpuPlacement(const std::filesystem::path& spinner, const cpu_set_t& given,
                           const std::vector<int>& chosen)
    : given_(given),
      firstCpu_(chosen[0]),
      secondCpu_(chosen[1]),
      first_(Only(firstCpu_)),
      second_(Only(secondCpu_)),
      spinner_(spinner, SpinnerArguments(firstCpu_, secondCpu_)),
      spinning_(false) {
  // Kept stopped until a placement needs it, in step with spinning_ starting as false.
  spinner_.Signal(SIGSTOP);
}

// SIGKILL ends even a stopped process, so it works whichever state Apply left the spinner in.
CpuPlacement::~CpuPlacement() { spinner_.Signal(SIGKILL); }

bool CpuPlacement::Apply(Placement placement, pid_t peer, std::string* error) {
  // Tested before anything changes, so a refusal leaves the spinner and all threads as they were.
  if (placement == Placement::kTwoBusyCpus && firstCpu_ == secondCpu_) {
    *error = "two CPUs needed, this process has one";
    return false;
  }
  const bool spin = placement == Placement::kTwoBusyCpus;
  // Signals only on a change: going from kOneCpu to kUnpinned leaves the stopped spinner alone.
  if (spin != spinning_) {
    spinner_.Signal(spin ? SIGCONT : SIGSTOP);
    spinning_ = spin;
  }
  // The host goes first; if it can't be placed, the peer is not touched and error keeps the host's
  // reason.
  return Place(getpid(), HostCpus(placement), error) && Place(peer, PeerCpus(placement), error);
}

// The wording has to agree with HostCpus and PeerCpus, which decide where the threads really go.
std::string CpuPlacement::Describe(Placement placement) const {
  switch (placement) {
    case Placement::kOneCpu:
      return "host and peer on CPU " + std::to_string(firstCpu_);
    case Placement::kTwoBusyCpus:
      return "host on CPU " + std::to_string(firstCpu_) + ", peer on CPU " +
             std::to_string(secondCpu_) + ", an idle-priority spinner on each";
    case Placement::kUnpinned:
      break;
  }
  return "host and peer free on CPUs " + CpuList(given_);
}

const cpu_set_t& CpuPlacement::HostCpus(Placement placement) const {
  return placement == Placement::kUnpinned ? given_ : first_;
}

// With CPUs 2 and 3 chosen, the peer gets 2 for kOneCpu, beside the host, and 3 for kTwoBusyCpus,
// while the host stays on 2.
const cpu_set_t& CpuPlacement::PeerCpus(Placement placement) const {
  switch (placement) {
    case Placement::kOneCpu:
      return first_;
    case Placement::kTwoBusyCpus:
      return second_;
    case Placement::kUnpinned:
      break;
  }
  return given_;
}

}  // namespace bench
