#include "agent/agent_server.h"

#include <algorithm>

#include "agent/agent_calls.h"
#include "agent/connection_handler.h"
#include "foundation/base/autorelease_pool.h"
#include "foundation/data/format.h"
#include "foundation/data/list_factory.h"
#include "foundation/system/sys_error.h"
#include "foundation/system/win32_calls.h"
#include "foundation/thread/native_thread.h"
#include "foundation/util/log.h"
#include "platform/win32.h"

namespace kwex {
namespace hestal {
namespace agent {

namespace data = rzfoundation::data;
namespace io = rzfoundation::io;
namespace util = rzfoundation::util;
namespace win32 = rzfoundation::win32;
using rzfoundation::RetainRef;
using rzfoundation::thread::Thread;

AgentServer* AgentServer::Create(const AgentOptions& options) {
  return IRZType::AutoRelease(new AgentServer(options));
}

AgentServer::AgentServer(const AgentOptions& options)
    : options_(options),
      queues_(RetainRef(EventQueues::Create())),
      tracker_(RetainRef(ConnectionTracker::Create())),
      calls_(RetainRef(CreateAgentCalls(queues_.Get(), options.holdTime, tracker_.Get(), this))),
      threads_(data::CreateMutableList(0)),
      connectionCount_(0),
      stopping_(false) {}

bool AgentServer::Listen() {
  if (main_) return true;
  try {
    control_.Reset(PipeEndpoint::Create(options_.controlPipe.Get()));
    main_.Reset(PipeEndpoint::Create(options_.mainPipe.Get()));
  } catch (const rzfoundation::system::RZAccessDenied& error) {
    util::LogAt(util::kLogWarn, "Another server has the pipe: %@", error.Message());
    control_.Reset();
    return false;
  }
  util::LogAt(util::kLogInfo, "Serving %@ and %@", control_->GetName(), main_->GetName());
  return true;
}

AgentServer::Outcome AgentServer::Run() {
  if (!Listen()) return Outcome::kAlreadyServed;
  Outcome outcome;
  try {
    outcome = Serve();
  } catch (...) {
    Shutdown();
    throw;
  }
  Shutdown();
  return outcome;
}

void AgentServer::Stop() {
  stopping_ = true;
  win32::SetEvent(tracker_->GetWakeEvent());
}

AgentServer::Outcome AgentServer::Serve() {
  constexpr std::uint32_t kInstances = PipeEndpoint::kInstances;
  PipeEndpoint* const endpoints[] = {control_.Get(), main_.Get()};
  // The events of the endpoints' instances, each endpoint's together, then
  // the tracker's.
  constexpr std::uint32_t kWake = 2 * kInstances;
  void* events[kWake + 1];
  for (std::uint32_t i = 0; i < kWake; ++i) {
    events[i] = endpoints[i / kInstances]->GetEvents()[i % kInstances];
  }
  events[kWake] = tracker_->GetWakeEvent();
  for (;;) {
    rzfoundation::base::AutoReleaseScope pool;
    if (stopping_) return Outcome::kStopped;
    const std::uint32_t signalled =
        win32::WaitForMultipleObjects(kWake + 1, events, tracker_->IdleWait(IdleLimit()));
    if (signalled < kWake) {
      Accept(endpoints[signalled / kInstances]);
    } else if (signalled == kWake) {
      win32::ResetEvent(events[kWake]);
      PruneThreads();
    } else if (tracker_->IdleWait(IdleLimit()) == 0) {
      util::LogAt(util::kLogInfo, "No connection for %g seconds", IdleLimit());
      return Outcome::kIdle;
    }
  }
}

double AgentServer::IdleLimit() const {
  if (options_.idleTime == 0 || tracker_->HasServed()) return options_.idleTime;
  return std::max(options_.idleTime, options_.startWait);
}

void AgentServer::Accept(PipeEndpoint* endpoint) {
  io::IRZChannel* channel = endpoint->Accept();
  if (channel == nullptr) return;
  PruneThreads();
  const std::int32_t number = ++connectionCount_;
  tracker_->Add(channel);
  try {
    ConnectionHandler* handler = ConnectionHandler::Create(
        channel, number, endpoint->GetName(), calls_.Get(), tracker_.Get(),
        MessageLimits{options_.maxMessageBytes, options_.maxMessageItems});
    Thread* thread = Thread::Start(handler, data::StringWithFormat("Connection-%d", number), 0);
    threads_->Insert(threads_->GetCount(), thread);
  } catch (...) {
    channel->Close();
    tracker_->Remove(channel);
    throw;
  }
}

void AgentServer::PruneThreads() {
  for (std::int32_t i = threads_->GetCount() - 1; i >= 0; --i) {
    if (!static_cast<Thread*>(threads_->ItemAt(i))->IsAlive()) {
      threads_->RemoveRange(data::RZRange{i, 1});
    }
  }
}

void AgentServer::Shutdown() {
  control_.Reset();
  main_.Reset();
  // Channels first: a poll that the closing of the queues ends must find its
  // client gone, not answer it as if the hold time had passed.
  tracker_->CloseAll();
  queues_->Close();
  for (std::int32_t i = 0; i < threads_->GetCount(); ++i) {
    static_cast<Thread*>(threads_->ItemAt(i))->Join();
  }
  threads_->RemoveRange(data::RZRange{0, threads_->GetCount()});
}

}  // namespace agent
}  // namespace hestal
}  // namespace kwex
