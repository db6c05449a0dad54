#include "library/event_backoff.h"

namespace kwex {
namespace hestal {
namespace library {

EventBackoff::EventBackoff(const EventBackoffTiming& timing) : timing_(timing) { Reset(); }

void EventBackoff::Reset() {
  reconnect_ = false;
  wait_ = timing_.firstWait;
  launchTimeout_ = kLaunchTimeout;
  failures_ = 1;
}

void EventBackoff::Fail(Failure failure) {
  launchTimeout_ = timing_.reconnectLaunchTimeout;
  reconnect_ = true;
  ++failures_;
  const double step =
      failure == Failure::kLibrary ? timing_.libraryFailureStep : timing_.otherFailureStep;
  wait_ += step * failures_;
}

}  // namespace library
}  // namespace hestal
}  // namespace kwex
