#include "agent/agent_server.h"

#include <algorithm>

#include "agent/agent_calls.h"
#include "agent/connection_handler.h"
#include "foundation/base/autorelease_pool.h"
#include "foundation/data/format.h"
#include "foundation/data/list_factory.h"
#include "foundation/system/sys_error.h"
#include "foundation/thread/native_thread.h"
#include "foundation/thread/to_milliseconds.h"
#include "foundation/util/log.h"

namespace kwex {
namespace hestal {
namespace agent {

namespace data = rzfoundation::data;
namespace io = rzfoundation::io;
namespace util = rzfoundation::util;
using rzfoundation::RetainRef;
using rzfoundation::thread::Thread;
using std::chrono::steady_clock;

namespace {

// Below this many threads Accept does not prune.
constexpr std::int32_t kPruneAtLeast = 16;

}  // namespace

AgentServer* AgentServer::Create(const AgentOptions& options) {
  return IRZType::AutoRelease(new AgentServer(options));
}

AgentServer::AgentServer(const AgentOptions& options)
    : options_(options),
      queues_(RetainRef(EventQueues::Create())),
      tracker_(RetainRef(ConnectionTracker::Create())),
      calls_(RetainRef(CreateAgentCalls(queues_.Get(), options.holdTime, tracker_.Get(), this))),
      threads_(data::CreateMutableList(0)),
      pruneAt_(kPruneAtLeast),
      connectionCount_(0),
      stopping_(false) {}

bool AgentServer::Listen() {
  if (main_) return true;
  try {
    control_.Reset(io::PipeListener::Create(options_.controlPipe.Get()));
    main_.Reset(io::PipeListener::Create(options_.mainPipe.Get()));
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
  tracker_->GetWake()->Set();
}

AgentServer::Outcome AgentServer::Serve() {
  io::PipeListener* const listeners[] = {control_.Get(), main_.Get()};
  constexpr std::int32_t kWake = 2;
  for (;;) {
    rzfoundation::base::AutoReleaseScope pool;
    if (stopping_) return Outcome::kStopped;
    const std::uint32_t wait = std::min(tracker_->IdleWait(IdleLimit()), CutLateOpenings());
    std::int32_t ready = io::PipeListener::kTimedOut;
    try {
      ready = io::PipeListener::Await(listeners, kWake, tracker_->GetWake(), wait);
      if (ready >= 0 && ready < kWake) Accept(listeners[ready]);
    } catch (const rzfoundation::base::IRZException& error) {
      util::LogAt(util::kLogWarn, "Accepting a client failed: %@", error.Message());
      Thread::Sleep(kAcceptBackOff);
      continue;
    }
    if (ready == kWake) {
      tracker_->GetWake()->Reset();
      PruneThreads();
    } else if (ready == io::PipeListener::kTimedOut && tracker_->IdleWait(IdleLimit()) == 0) {
      util::LogAt(util::kLogInfo, "No connection for %g seconds", IdleLimit());
      return Outcome::kIdle;
    }
  }
}

double AgentServer::IdleLimit() const {
  if (options_.idleTime == 0 || tracker_->HasServed()) return options_.idleTime;
  return std::max(options_.idleTime, options_.startWait);
}

void AgentServer::Accept(io::PipeListener* listener) {
  io::IRZChannel* channel = listener->Accept();
  if (channel == nullptr) return;
  if (threads_->GetCount() >= pruneAt_) {
    PruneThreads();
    pruneAt_ = std::max(kPruneAtLeast, 2 * threads_->GetCount());
  }
  const std::int32_t number = ++connectionCount_;
  tracker_->Add(channel);
  try {
    ConnectionHandler* handler = ConnectionHandler::Create(
        channel, number, listener->GetName(), calls_.Get(), tracker_.Get(),
        MessageLimits{options_.maxMessageBytes, options_.maxMessageItems});
    Thread* thread = Thread::Start(handler, data::StringWithFormat("Connection-%d", number), 0);
    threads_->Insert(threads_->GetCount(), thread);
    const auto opening = std::chrono::duration_cast<steady_clock::duration>(
        std::chrono::duration<double>(options_.openingTime));
    openings_.push_back(Opening{RetainRef(handler), steady_clock::now() + opening});
  } catch (...) {
    channel->Close();
    tracker_->Remove(channel);
    throw;
  }
}

std::uint32_t AgentServer::CutLateOpenings() {
  const steady_clock::time_point now = steady_clock::now();
  while (!openings_.empty()) {
    Opening& first = openings_.front();
    if (!first.handler->HasOpened()) {
      if (first.deadline > now) {
        const std::chrono::duration<double> left = first.deadline - now;
        // Rounded up, so that the wait does not end a moment too soon.
        return rzfoundation::thread::ToMilliseconds(left.count() + 0.001);
      }
      util::LogAt(util::kLogWarn, "A client did not open its connection within %g seconds",
                  options_.openingTime);
      // Its thread then finds the end of the stream and leaves.
      first.handler->GetChannel()->Close();
    }
    openings_.pop_front();
  }
  return rzfoundation::thread::kInfiniteWait;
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
  openings_.clear();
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
