#include "foundation/thread/monitor_table.h"

#include <cstdlib>

#include "foundation/base/fork_handlers.h"

namespace rzfoundation {
namespace thread {

namespace {

// Enough for the few objects usually locked at once, so that they never
// allocate.
constexpr int kFirstRecords = 5;

// Constant-initialised, so monitors work in any static initialiser.
MonitorTable sharedTable;

base::ForkHandlers forkHandlers __attribute__((init_priority(200))){
    "rzfoundation::thread::MonitorTable", &MonitorTable::LockForFork,
    &MonitorTable::UnlockAfterFork, &MonitorTable::AbandonRecordsInChild};

// At exit, handlers run newest first. Registered at load, before the
// objects of the layers above exist, the table empties only after their
// destructors have ended the threads that still use monitors. A monitor
// used before this runs registers it at its first Bind.
struct ExitCleanup {
  ExitCleanup() { MonitorTable::RegisterExitCleanup(); }
} exitCleanup __attribute__((init_priority(200)));

}  // namespace

MonitorTable& MonitorTable::Shared() { return sharedTable; }

void MonitorTable::RegisterExitCleanup() {
  SpinLockHold hold(sharedTable.lock_);
  sharedTable.RegisterExitCleanupLocked();
}

void MonitorTable::RegisterExitCleanupLocked() {
  if (exitCleanupRegistered_) return;
  std::atexit(&EmptyAtExit);
  exitCleanupRegistered_ = true;
}

MonitorRecord* MonitorTable::Bind(const IRZType* object) {
  SpinLockHold hold(lock_);
  if (head_ == nullptr) {
    RegisterExitCleanupLocked();
    for (int i = 0; i < kFirstRecords; ++i) Push(new MonitorRecord);
  }
  MonitorRecord* firstFree = nullptr;
  MonitorRecord* record = head_;
  for (; record != nullptr && record->owner_ != object; record = record->next_) {
    if (firstFree == nullptr && record->owner_ == nullptr) firstFree = record;
  }
  if (record == nullptr) {
    record = firstFree != nullptr ? firstFree : Push(new MonitorRecord);
    record->owner_ = object;
  }
  ++record->useCount_;
  return record;
}

void MonitorTable::Unbind(MonitorRecord* record) {
  SpinLockHold hold(lock_);
  if (--record->useCount_ == 0) record->owner_ = nullptr;
}

std::int32_t MonitorTable::GetRecordCount() {
  SpinLockHold hold(lock_);
  std::int32_t count = 0;
  for (MonitorRecord* record = head_; record != nullptr; record = record->next_) ++count;
  return count;
}

const IRZType* MonitorTable::GetOwner(const MonitorRecord* record) {
  SpinLockHold hold(lock_);
  return record->owner_;
}

void MonitorTable::EmptyAtExit() { sharedTable.Empty(); }

void MonitorTable::LockForFork() { sharedTable.lock_.Lock(); }

void MonitorTable::UnlockAfterFork() { sharedTable.lock_.Unlock(); }

// The child's one thread forked outside every monitor, so it holds none of
// the records; the next Bind makes new ones.
void MonitorTable::AbandonRecordsInChild() {
  if (MonitorRecord* first = sharedTable.head_) {
    MonitorRecord* last = first;
    while (last->next_ != nullptr) last = last->next_;
    last->next_ = sharedTable.abandoned_;
    sharedTable.abandoned_ = first;
    sharedTable.head_ = nullptr;
  }
  sharedTable.lock_.Unlock();
}

MonitorRecord* MonitorTable::Push(MonitorRecord* record) {
  record->next_ = head_;
  head_ = record;
  return record;
}

void MonitorTable::Empty() {
  SpinLockHold hold(lock_);
  MonitorRecord* record = head_;
  head_ = nullptr;
  while (record != nullptr) {
    MonitorRecord* next = record->next_;
    if (record->owner_ == nullptr) delete record;
    record = next;
  }
}

}  // namespace thread
}  // namespace rzfoundation
