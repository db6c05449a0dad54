// The reference agent's own calls, for the tools of its developers (qorctl
// agent status, qorctl agent stop):
//   "yav.status"    {"pid", "version" (the project's), "uptime" (seconds
//                   since the agent started), "sessions" (those that have
//                   polled for events), "connections" (open now, the
//                   caller's among them), "folder" (the working folder)}
//   "yav.shutdown"  {"pid"}; once that answer is written the agent ends as
//                   when it is stopped: it stops listening, then closes
//                   every connection (this one last of all for the client:
//                   when it closes, the pipes are gone) and exits with 0.
//                   Served only to a client of the agent's own user.
#ifndef AGENT_CONTROL_HANDLERS_H_
#define AGENT_CONTROL_HANDLERS_H_

#include <chrono>

#include "agent/call_handler.h"
#include "agent/connection_tracker.h"
#include "agent/event_queues.h"
#include "foundation/base/ref.h"

namespace kwex {
namespace hestal {
namespace agent {

// What "yav.shutdown" stops.
class IStoppable {
 public:
  // From any thread: the server ends its connections and returns.
  virtual void Stop() = 0;

 protected:
  ~IStoppable() = default;
};

class StatusHandler final : public ICallHandler {
 public:
  // Autoreleased; the agent's uptime counts from now.
  static StatusHandler* Create(ConnectionTracker* tracker, EventQueues* queues);

  rzfoundation::data::IRZMap* Handle(const rzfoundation::data::IRZMap* params,
                                     IProgressReporter& progress) override;

 private:
  StatusHandler(ConnectionTracker* tracker, EventQueues* queues);

  const rzfoundation::RZRef<ConnectionTracker> tracker_;
  const rzfoundation::RZRef<EventQueues> queues_;
  const std::chrono::steady_clock::time_point started_;
};

class ShutdownHandler final : public ICallHandler {
 public:
  // Autoreleased; server is borrowed, and outlives every call it serves.
  static ShutdownHandler* Create(IStoppable* server);

  bool IsOwnUserOnly() const override { return true; }
  rzfoundation::data::IRZMap* Handle(const rzfoundation::data::IRZMap* params,
                                     IProgressReporter& progress) override;
  // Stops the server.
  void Answered() override;

 private:
  explicit ShutdownHandler(IStoppable* server) : server_(server) {}

  IStoppable* const server_;
};

}  // namespace agent
}  // namespace hestal
}  // namespace kwex

#endif  // AGENT_CONTROL_HANDLERS_H_
