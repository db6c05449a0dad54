#include "foundation/thread/spin_lock.h"

#include "platform/win32.h"

namespace rzfoundation {
namespace thread {

namespace {

// Waits this many iterations on the processor alone before also yielding it,
// so that a holder preempted on the same processor gets to finish.
constexpr int kSpinsBeforeYield = 32;

}  // namespace

void SpinLock::Lock() {
  while (word_.exchange(1, std::memory_order_acquire) != 0) {
    for (int spins = 1; word_.load(std::memory_order_relaxed) != 0; ++spins) {
      __builtin_ia32_pause();
      if (spins > kSpinsBeforeYield) ::SwitchToThread();
    }
  }
}

}  // namespace thread
}  // namespace rzfoundation
