#include "foundation/thread/monitor_record.h"

#include "foundation/system/win32_calls.h"
#include "platform/win32.h"

namespace rzfoundation {
namespace thread {

namespace {

// Counts a thread in WaitFor for the whole call, also when the wait fails.
class WaiterScope {
 public:
  explicit WaiterScope(std::int32_t& waiters) : waiters_(waiters) { ++waiters_; }
  ~WaiterScope() { --waiters_; }

  WaiterScope(const WaiterScope&) = delete;
  WaiterScope& operator=(const WaiterScope&) = delete;

 private:
  std::int32_t& waiters_;
};

}  // namespace

MonitorRecord::MonitorRecord()
    : next_(nullptr),
      owner_(nullptr),
      useCount_(0),
      notifyOne_(nullptr),
      notifyAllEvent_(nullptr),
      recursion_(0),
      waiters_(0) {
  notifyOne_ = win32::CreateEventW(false, false, nullptr, nullptr);
  try {
    notifyAllEvent_ = win32::CreateEventW(true, false, nullptr, nullptr);
  } catch (...) {
    ::CloseHandle(notifyOne_);
    throw;
  }
}

MonitorRecord::~MonitorRecord() {
  // Records are destroyed only at exit, where nothing could be told.
  ::CloseHandle(notifyOne_);
  ::CloseHandle(notifyAllEvent_);
}

void MonitorRecord::Enter() {
  criticalSection_.Enter();
  ++recursion_;
}

void MonitorRecord::Leave() {
  --recursion_;
  criticalSection_.Leave();
}

void MonitorRecord::EnterTimes(std::int32_t depth) {
  for (std::int32_t i = 0; i < depth; ++i) Enter();
}

void MonitorRecord::WaitFor(std::uint32_t milliseconds) {
  WaiterScope waiting(waiters_);
  const std::int32_t depth = recursion_;
  for (std::int32_t i = 0; i < depth; ++i) Leave();
  void* const events[] = {notifyOne_, notifyAllEvent_};
  std::uint32_t result;
  try {
    result = win32::WaitForMultipleObjects(2, events, milliseconds);
  } catch (...) {
    EnterTimes(depth);
    throw;
  }
  EnterTimes(depth);
  // The auto-reset event has reset itself; the other stays set until every
  // thread it woke has seen it.
  if (result == WAIT_OBJECT_0 + 1 && waiters_ == 1) win32::ResetEvent(notifyAllEvent_);
}

void MonitorRecord::Notify() {
  if (waiters_ > 0) win32::SetEvent(notifyOne_);
}

void MonitorRecord::NotifyAll() {
  if (waiters_ > 0) win32::SetEvent(notifyAllEvent_);
}

}  // namespace thread
}  // namespace rzfoundation
