#include "foundation/thread/monitor.h"

#include "foundation/base/fatal_error.h"
#include "foundation/thread/monitor_table.h"

namespace rzfoundation {
namespace thread {

MonitorRecord* IRZMonitor::Enter(const IRZType* object) {
  if (object == nullptr) return nullptr;
  try {
    MonitorRecord* record = MonitorTable::Shared().Bind(object);
    // Outside the table's spin lock: this may block for long.
    record->Enter();
    return record;
  } catch (...) {
    base::FatalErrorFromCurrentException("rzfoundation::thread::IRZMonitor::Enter");
  }
}

}  // namespace thread
}  // namespace rzfoundation
