// The end of a process that need not be a child of the test's, such as the
// agent that the library starts through the shell: a look at whether it
// still runs, and a wait for its end that returns as soon as it has ended;
// and the most memory it has had.
#ifndef TESTS_SUPPORT_PROCESS_END_H_
#define TESTS_SUPPORT_PROCESS_END_H_

#include <chrono>
#include <cstdint>

namespace test_agent {

// Whether the process with that id runs; waits for nothing.
bool ProcessRuns(std::uint32_t pid);

// Until the process with that id has ended, for timeout at the most; true
// when it has (or never ran).
bool AwaitProcessEnd(std::uint32_t pid, std::chrono::milliseconds timeout);

// The peak of the running process's resident memory (its working set on
// Windows), in bytes; -1 when the system does not tell.
std::int64_t PeakResidentBytes(std::uint32_t pid);

}  // namespace test_agent

#endif  // TESTS_SUPPORT_PROCESS_END_H_
