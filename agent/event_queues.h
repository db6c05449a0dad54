// EventQueues: the events waiting for each session that has polled. A poll
// waits, up to its hold time, for its session's queue to fill and takes all
// of it; a dispatched event joins every queue. Polls of one session share
// its queue, so each event reaches one of them.
#ifndef AGENT_EVENT_QUEUES_H_
#define AGENT_EVENT_QUEUES_H_

#include <cstdint>

#include "foundation/base/ref.h"
#include "foundation/base/type.h"
#include "foundation/data/list.h"
#include "foundation/data/map.h"
#include "foundation/data/mutable_list.h"
#include "foundation/data/mutable_map.h"
#include "foundation/data/string.h"

namespace kwex {
namespace hestal {
namespace agent {

class EventQueues final : public rzfoundation::IRZType {
 public:
  // A session that stops polling does not let its queue grow beyond this;
  // the oldest event goes first.
  static constexpr std::int32_t kMaxQueuedEvents = 1000;

  // Autoreleased, without sessions.
  static EventQueues* Create();

  // The events queued for session, oldest first, autoreleased; null when
  // none came within holdSeconds (0: no limit), or the queues are closed.
  rzfoundation::data::IRZList* Poll(const rzfoundation::data::IRZString* session,
                                    double holdSeconds);
  // Queues an immutable copy of event for every session; returns how many
  // there are.
  std::int32_t Dispatch(const rzfoundation::data::IRZMap* event);
  // The sessions that have polled.
  std::int32_t GetSessionCount() const;
  // Ends the polls that wait, and makes later ones return at once.
  void Close();

 private:
  EventQueues();

  // Made on the session's first poll.
  rzfoundation::data::IRZMutableList* QueueOf(const rzfoundation::data::IRZString* session);

  // Session identifier to IRZMutableList of events.
  const rzfoundation::RZRef<rzfoundation::data::IRZMutableMap> queues_;
  bool closed_;
};

}  // namespace agent
}  // namespace hestal
}  // namespace kwex

#endif  // AGENT_EVENT_QUEUES_H_
