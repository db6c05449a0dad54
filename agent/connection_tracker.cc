#include "agent/connection_tracker.h"

#include <cmath>

#include "foundation/data/list_factory.h"
#include "foundation/thread/synchronized.h"
#include "foundation/thread/to_milliseconds.h"

namespace kwex {
namespace hestal {
namespace agent {

using rzfoundation::thread::RZSynchronized;

ConnectionTracker* ConnectionTracker::Create() {
  return rzfoundation::IRZType::AutoRelease(new ConnectionTracker);
}

ConnectionTracker::ConnectionTracker()
    : channels_(rzfoundation::data::CreateMutableList(0)),
      idleSince_(std::chrono::steady_clock::now()),
      served_(false),
      wake_(rzfoundation::RetainRef(rzfoundation::io::ListenerWake::Create())) {}

void ConnectionTracker::Add(rzfoundation::io::IRZChannel* channel) {
  RZSynchronized hold(this);
  channels_->Insert(channels_->GetCount(), channel);
  served_ = true;
}

void ConnectionTracker::Remove(rzfoundation::io::IRZChannel* channel) {
  RZSynchronized hold(this);
  channels_->RemoveAll(channel);
  if (channels_->GetCount() != 0) return;
  idleSince_ = std::chrono::steady_clock::now();
  wake_->Set();
}

std::int32_t ConnectionTracker::GetCount() const {
  RZSynchronized hold(this);
  return channels_->GetCount();
}

bool ConnectionTracker::HasServed() const {
  RZSynchronized hold(this);
  return served_;
}

std::uint32_t ConnectionTracker::IdleWait(double idleSeconds) const {
  RZSynchronized hold(this);
  if (channels_->GetCount() != 0 || idleSeconds == 0) return rzfoundation::thread::kInfiniteWait;
  const std::chrono::duration<double> idle = std::chrono::steady_clock::now() - idleSince_;
  // With idleSeconds 30 and 12.5 s since the list emptied, 17.5 s are left; from 30 s on the
  // result is 0. A remainder of 0.0123 s is rounded up to 0.013 s.
  const double left = idleSeconds - idle.count();
  // Rounded up, so that the wait does not end a moment too soon and spin.
  return left <= 0 ? 0 : rzfoundation::thread::ToMilliseconds(std::ceil(left * 1000) / 1000);
}

void ConnectionTracker::CloseAll() {
  RZSynchronized hold(this);
  for (std::int32_t i = 0; i < channels_->GetCount(); ++i) {
    static_cast<rzfoundation::io::IRZChannel*>(channels_->ItemAt(i))->Close();
  }
}

}  // namespace agent
}  // namespace hestal
}  // namespace kwex
