/*
 * Pairs each entry into an object's monitor with one leave, and passes waits and notifications on
 * to the record bound on entry.
 */
#include "foundation/thread/synchronized.h"

#include "foundation/base/fatal_error.h"
#include "foundation/thread/monitor.h"
#include "foundation/thread/monitor_table.h"
#include "foundation/thread/to_milliseconds.h"

namespace rzfoundation {
namespace thread {

RZSynchronized::RZSynchronized(const IRZType* object) : record_(IRZMonitor::Enter(object)) {}

RZSynchronized::~RZSynchronized() {
  if (record_ == nullptr) return;
  // Unbind may free the record while its lock is still held; a thread that binds it next blocks in
  // Enter until Leave.
  MonitorTable::Shared().Unbind(record_);
  record_->Leave();
}

void RZSynchronized::WaitFor(double seconds) {
  if (record_ == nullptr) return;
  try {
    // The use counted by Bind remains during the wait, so the record stays bound to this object
    // although its lock is released.
    record_->WaitFor(ToMilliseconds(seconds));
  } catch (...) {
    base::FatalErrorFromCurrentException("rzfoundation::thread::RZSynchronized::WaitFor");
  }
}

void RZSynchronized::Notify() {
  if (record_ == nullptr) return;
  try {
    record_->Notify();
  } catch (...) {
    base::FatalErrorFromCurrentException("rzfoundation::thread::RZSynchronized::Notify");
  }
}

void RZSynchronized::NotifyAll() {
  if (record_ == nullptr) return;
  try {
    record_->NotifyAll();
  } catch (...) {
    base::FatalErrorFromCurrentException("rzfoundation::thread::RZSynchronized::NotifyAll");
  }
}

}  // namespace thread
}  // namespace rzfoundation
