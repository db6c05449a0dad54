// The layer's process-wide locks that a call holds for a moment only, each
// defined beside what it guards. Whoever forks takes them all first, in the
// order listed, and lets them go on both sides after the fork
// (fork_hook.cc), so that a child never finds one held by a thread it does
// not have. No call takes one of them while it holds one listed after it.
#ifndef PLATFORM_POSIX_LAYER_LOCKS_H_
#define PLATFORM_POSIX_LAYER_LOCKS_H_

#include <mutex>

namespace platform {

std::mutex& StdHandlesMutex();   // std_handles.cc; inserts and looks up handles
std::mutex& TlsKeyMutex();       // tls.cc
std::mutex& RegionsMutex();      // virtual_memory.cc
std::mutex& EnvironmentMutex();  // environment.cc
std::mutex& HandleTableMutex();  // handle.cc
// The waitable objects' own locks (wait.h) are not held across a fork: there
// may be any number of them, and the child makes them anew
// (Waitable::ForgetWaitsInForkedChild).

}  // namespace platform

#endif  // PLATFORM_POSIX_LAYER_LOCKS_H_
