#include "agent/event_queues.h"

#include <chrono>

#include "foundation/data/list_factory.h"
#include "foundation/data/map_factory.h"
#include "foundation/thread/synchronized.h"

namespace kwex {
namespace hestal {
namespace agent {

namespace data = rzfoundation::data;
using rzfoundation::RZRef;
using rzfoundation::thread::RZSynchronized;

namespace {

// Long enough to count as a wait without limit.
constexpr double kUnlimitedWait = 1e9;
// Added to each timed wait, so that a wait ends after its deadline rather
// than spinning just before it.
constexpr double kWaitMargin = 0.001;

}  // namespace

EventQueues* EventQueues::Create() { return IRZType::AutoRelease(new EventQueues); }

EventQueues::EventQueues() : queues_(data::CreateMutableMap(8)), closed_(false) {}

std::int32_t EventQueues::GetSessionCount() const {
  RZSynchronized hold(this);
  return queues_->GetCount();
}

data::IRZList* EventQueues::Poll(const data::IRZString* session, double holdSeconds) {
  using Clock = std::chrono::steady_clock;
  // Taken before the monitor is entered, so time spent waiting to enter it counts towards the hold
  // time.
  const Clock::time_point deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                                        std::chrono::duration<double>(holdSeconds));
  RZSynchronized hold(this);
  data::IRZMutableList* queue = QueueOf(session);
  // Waking up is no promise of an event: another poll of the same session may have emptied the
  // queue first. The loop therefore tests again and waits only for the time that is left.
  while (queue->GetCount() == 0 && !closed_) {
    if (holdSeconds == 0) {
      hold.WaitFor(kUnlimitedWait);
      continue;
    }
    const std::chrono::duration<double> left = deadline - Clock::now();
    if (left.count() <= 0) break;
    hold.WaitFor(left.count() + kWaitMargin);
  }
  const std::int32_t count = queue->GetCount();
  // Tested on the queue alone, so events queued before Close are still handed out after it.
  if (count == 0) return nullptr;
  data::IRZList* events = IRZType::AutoRelease(data::CreateListCopy(queue));
  queue->RemoveRange(data::RZRange{0, count});
  return events;
}

std::int32_t EventQueues::Dispatch(const data::IRZMap* event) {
  // One copy is made, before the monitor is entered, and all the queues share it.
  RZRef<data::IRZMap> copy(event->Clone());
  RZSynchronized hold(this);
  data::IRZMap::Iterator* sessions = queues_->NewIterator();
  while (sessions->HasNext()) {
    auto* queue = static_cast<data::IRZMutableList*>(sessions->Next().value);
    // A queue with 1000 events loses its first before the new one is appended, so it stays at
    // 1000.
    if (queue->GetCount() == kMaxQueuedEvents) queue->RemoveRange(data::RZRange{0, 1});
    queue->Insert(queue->GetCount(), copy.Get());
  }
  hold.NotifyAll();
  return queues_->GetCount();
}

void EventQueues::Close() {
  RZSynchronized hold(this);
  closed_ = true;
  hold.NotifyAll();
}

data::IRZMutableList* EventQueues::QueueOf(const data::IRZString* session) {
  auto* queue = static_cast<data::IRZMutableList*>(queues_->Get(session));
  if (queue != nullptr) return queue;
  queue = data::MutableListWithCapacity(0);
  queues_->Put(const_cast<data::IRZString*>(session), queue);
  return queue;
}

}  // namespace agent
}  // namespace hestal
}  // namespace kwex
