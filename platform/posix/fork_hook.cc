// Fork handlers over pthread_atfork, and the layer's own: the forking thread
// takes the layer's locks (layer_locks.h) before the fork, so that no other
// thread holds one at that moment, and lets them go after it; in the child,
// which has no other thread, the waits of the parent's other threads are
// forgotten first and the objects' own locks made anew (wait.h).
#include "platform/fork_hook.h"

#include <pthread.h>

#include <iterator>
#include <mutex>

#include "platform/posix/layer_locks.h"
#include "platform/posix/wait.h"

namespace platform {
namespace {

using LockOf = std::mutex& (*)();

// In the order of layer_locks.h.
constexpr LockOf kLayerLocks[] = {&StdHandlesMutex, &TlsKeyMutex, &RegionsMutex, &EnvironmentMutex,
                                  &HandleTableMutex};

void HoldLayerLocks() {
  for (LockOf lock : kLayerLocks) lock().lock();
}

void ReleaseLayerLocks() {
  for (auto lock = std::rbegin(kLayerLocks); lock != std::rend(kLayerLocks); ++lock) {
    (*lock)().unlock();
  }
}

void ReleaseLayerLocksInChild() {
  ForgetOtherThreadsWaits();
  ReleaseLayerLocks();
}

// Added before any handler of the layer's users, which are added at their
// load or later: their handlers then prepare first and run after these, and
// find the layer's calls working on both sides.
class LayerForkHandlers {
 public:
  LayerForkHandlers()
      : error_(pthread_atfork(&HoldLayerLocks, &ReleaseLayerLocks, &ReleaseLayerLocksInChild)) {}

  int error() const { return error_; }

 private:
  const int error_;
};

LayerForkHandlers layer_fork_handlers __attribute__((init_priority(101)));

}  // namespace
}  // namespace platform

// Without the layer's own handlers, no others would be safe to run.
int PlatformAddForkHandlers(void (*prepare)(void), void (*parent)(void), void (*child)(void)) {
  if (platform::layer_fork_handlers.error() != 0) return platform::layer_fork_handlers.error();
  return pthread_atfork(prepare, parent, child);
}
