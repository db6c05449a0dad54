#include "agent/control_handlers.h"

#include "foundation/data/double_value.h"
#include "foundation/data/int_value.h"
#include "foundation/data/literal.h"
#include "foundation/data/map_factory.h"
#include "foundation/system/environment.h"
#include "foundation/util/log.h"
#include "hestalclient_version.h"

namespace kwex {
namespace hestal {
namespace agent {

namespace data = rzfoundation::data;
using rzfoundation::IRZType;
using rzfoundation::system::IRZEnvironment;

namespace {

IRZType* Number(std::int64_t value) { return IRZType::AutoRelease(data::Int::Create(value)); }

}  // namespace

StatusHandler* StatusHandler::Create(ConnectionTracker* tracker, EventQueues* queues) {
  return IRZType::AutoRelease(new StatusHandler(tracker, queues));
}

StatusHandler::StatusHandler(ConnectionTracker* tracker, EventQueues* queues)
    : tracker_(rzfoundation::RetainRef(tracker)),
      queues_(rzfoundation::RetainRef(queues)),
      started_(std::chrono::steady_clock::now()) {}

data::IRZMap* StatusHandler::Handle(const data::IRZMap*, IProgressReporter&) {
  const std::chrono::duration<double> uptime = std::chrono::steady_clock::now() - started_;
  IRZEnvironment* environment = IRZEnvironment::Shared();
  data::IRZMutableMap* results = data::MutableMapWithCapacity(8);
  results->Put(RZ_LITERAL("pid"), Number(environment->GetProcessId()));
  results->Put(RZ_LITERAL("version"), RZ_LITERAL(HESTALCLIENT_VERSION_STRING));
  results->Put(RZ_LITERAL("uptime"), IRZType::AutoRelease(data::Double::Create(uptime.count())));
  results->Put(RZ_LITERAL("sessions"), Number(queues_->GetSessionCount()));
  results->Put(RZ_LITERAL("connections"), Number(tracker_->GetCount()));
  results->Put(RZ_LITERAL("folder"), environment->GetCurrentDirectory());
  return results;
}

ShutdownHandler* ShutdownHandler::Create(IStoppable* server) {
  return IRZType::AutoRelease(new ShutdownHandler(server));
}

data::IRZMap* ShutdownHandler::Handle(const data::IRZMap*, IProgressReporter&) {
  rzfoundation::util::LogAt(rzfoundation::util::kLogInfo, "Asked to end");
  data::IRZMutableMap* results = data::MutableMapWithCapacity(1);
  results->Put(RZ_LITERAL("pid"), Number(IRZEnvironment::Shared()->GetProcessId()));
  return results;
}

void ShutdownHandler::Answered() { server_->Stop(); }

}  // namespace agent
}  // namespace hestal
}  // namespace kwex
