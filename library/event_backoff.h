// EventBackoff: what the event loop carries from one pass to the next. A
// failed pass asks for a reconnection with a short launch timeout and grows
// the wait before the next pass; a reconnection that succeeds starts over.
#ifndef LIBRARY_EVENT_BACKOFF_H_
#define LIBRARY_EVENT_BACKOFF_H_

#include <cstdint>

#include "library/launch_timeouts.h"

namespace kwex {
namespace hestal {
namespace library {

// Seconds of the wait before any failure has added to it.
constexpr double kFirstBackoff = 0.1;
// Seconds that a failure adds to the wait, times the failure counter (1 at
// the start, raised by one first): after a library exception, and after any
// other. Library exceptions in a row thus wait 20.1, 50.1, 90.1 s and so on,
// others 10.1, 25.1, 45.1 s.
constexpr double kLibraryFailureStep = 10.0;
constexpr double kOtherFailureStep = 5.0;

// The loop's times, in seconds; the library's own unless a caller gives
// others.
struct EventBackoffTiming {
  double firstWait = kFirstBackoff;
  double libraryFailureStep = kLibraryFailureStep;
  double otherFailureStep = kOtherFailureStep;
  // How long the launcher of the service a reconnection builds keeps trying
  // the agent after starting it.
  double reconnectLaunchTimeout = kReconnectLaunchTimeout;
};

class EventBackoff {
 public:
  // How a pass failed: a library exception weighs more than any other.
  enum class Failure { kLibrary, kOther };

  // The state of a loop that has not failed yet, with timing's times.
  explicit EventBackoff(const EventBackoffTiming& timing = EventBackoffTiming());

  // Whether the next pass must replace the control service.
  bool Reconnect() const { return reconnect_; }
  // Seconds the launcher of that new service waits for the agent.
  double LaunchTimeout() const { return launchTimeout_; }
  // Seconds to wait before the next pass.
  double Wait() const { return wait_; }

  // After the reconnection step has returned.
  void Reset();
  // After a failed pass.
  void Fail(Failure failure);

 private:
  const EventBackoffTiming timing_;
  bool reconnect_;
  double launchTimeout_;
  std::int32_t failures_;
  double wait_;
};

}  // namespace library
}  // namespace hestal
}  // namespace kwex

#endif  // LIBRARY_EVENT_BACKOFF_H_
