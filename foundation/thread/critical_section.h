// CriticalSection: the system's re-entrant lock, for the locks that are not
// monitors: a monitor record's own, and those that must work where a monitor
// cannot, on the way to a fatal end and before or after static objects
// exist. The system's type stays out of headers.
#ifndef FOUNDATION_THREAD_CRITICAL_SECTION_H_
#define FOUNDATION_THREAD_CRITICAL_SECTION_H_

#include <cstddef>

namespace rzfoundation {
namespace thread {

class CriticalSection {
 public:
  CriticalSection();
  ~CriticalSection();

  CriticalSection(const CriticalSection&) = delete;
  CriticalSection& operator=(const CriticalSection&) = delete;

  // Blocks until the lock is free or already held by the caller.
  void Enter();
  void Leave();
  // Only in a forked child, whose one thread holds none of its locks: frees
  // the lock whichever thread of the parent's held it at the fork, which
  // the child does not have (nor could it leave the lock for it).
  void FreeInForkedChild();

 private:
  // Room for the system's critical section; the size is checked where the
  // section is used.
  static constexpr std::size_t kSize = 64;

  alignas(std::max_align_t) unsigned char storage_[kSize];
};

// Holds a critical section for its scope, also when an exception passes.
class CriticalSectionHold {
 public:
  explicit CriticalSectionHold(CriticalSection& section) : section_(section) { section_.Enter(); }
  ~CriticalSectionHold() { section_.Leave(); }

  CriticalSectionHold(const CriticalSectionHold&) = delete;
  CriticalSectionHold& operator=(const CriticalSectionHold&) = delete;

 private:
  CriticalSection& section_;
};

}  // namespace thread
}  // namespace rzfoundation

#endif  // FOUNDATION_THREAD_CRITICAL_SECTION_H_
