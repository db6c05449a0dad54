/*
 * Keeps the retry state as a wait that each failure lengthens by a step times the failure count,
 * without an upper limit, until Reset.
 */
#include "library/event_backoff.h"

namespace kwex {
namespace hestal {
namespace library {

namespace {

constexpr double kLaunchTimeout = 120.0;
constexpr double kReconnectLaunchTimeout = 3.0;
constexpr double kFirstWait = 0.1;
constexpr double kLibraryFailureStep = 10.0;
constexpr double kOtherFailureStep = 5.0;

}  // namespace

EventBackoff::EventBackoff() { Reset(); }

void EventBackoff::Reset() {
  reconnect_ = false;
  wait_ = kFirstWait;
  launchTimeout_ = kLaunchTimeout;
  failures_ = 1;
}

void EventBackoff::Fail(Failure failure) {
  launchTimeout_ = kReconnectLaunchTimeout;
  reconnect_ = true;
  // Counted before use from a start of 1: two library failures give 0.1 + 20 = 20.1, then 20.1 +
  // 30 = 50.1 seconds.
  ++failures_;
  const double step = failure == Failure::kLibrary ? kLibraryFailureStep : kOtherFailureStep;
  wait_ += step * failures_;
}

}  // namespace library
}  // namespace hestal
}  // namespace kwex
