/*
 * Holds one process-wide callback in an atomic pointer; setting replaces it, and running loads it
 * once, so the null check and call agree.
 */
#include "platform/thread_exit.h"

#include <atomic>

#include "platform/posix/thread_exit_hook.h"

namespace platform {
namespace {
std::atomic<void (*)(void)> thread_exit_callback{nullptr};
}  // namespace

void RunThreadExitCallback() {
  void (*callback)(void) = thread_exit_callback.load(std::memory_order_acquire);
  if (callback != nullptr) callback();
}

}  // namespace platform

void PlatformSetThreadExitCallback(void (*callback)(void)) {
  platform::thread_exit_callback.store(callback, std::memory_order_release);
}
