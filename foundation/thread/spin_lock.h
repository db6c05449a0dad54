// SpinLock: a lock word for the few process-wide tables that are held only
// for a short scan, never while waiting for anything else. Constant-
// initialised, so static tables can use it before any constructor has run.
#ifndef FOUNDATION_THREAD_SPIN_LOCK_H_
#define FOUNDATION_THREAD_SPIN_LOCK_H_

#include <atomic>
#include <cstdint>

namespace rzfoundation {
namespace thread {

class SpinLock {
 public:
  constexpr SpinLock() : word_(0) {}

  SpinLock(const SpinLock&) = delete;
  SpinLock& operator=(const SpinLock&) = delete;

  // Spins until the word is free, yielding the processor after a while.
  void Lock();
  void Unlock() { word_.exchange(0, std::memory_order_release); }

 private:
  std::atomic<std::uint32_t> word_;
};

// Holds a spin lock for its scope, also when an exception passes.
class SpinLockHold {
 public:
  explicit SpinLockHold(SpinLock& lock) : lock_(lock) { lock_.Lock(); }
  ~SpinLockHold() { lock_.Unlock(); }

  SpinLockHold(const SpinLockHold&) = delete;
  SpinLockHold& operator=(const SpinLockHold&) = delete;

 private:
  SpinLock& lock_;
};

}  // namespace thread
}  // namespace rzfoundation

#endif  // FOUNDATION_THREAD_SPIN_LOCK_H_
