// EventBackoff: what the event loop carries from one pass to the next. A
// failed pass asks for a reconnection with a short launch timeout and grows
// the wait before the next pass; a reconnection that succeeds starts over.
#ifndef LIBRARY_EVENT_BACKOFF_H_
#define LIBRARY_EVENT_BACKOFF_H_

#include <cstdint>

namespace kwex {
namespace hestal {
namespace library {

class EventBackoff {
 public:
  // How a pass failed: a library exception weighs more than any other.
  enum class Failure { kLibrary, kOther };

  // The state of a loop that has not failed yet.
  EventBackoff();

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
  bool reconnect_;
  double launchTimeout_;
  std::int32_t failures_;
  double wait_;
};

}  // namespace library
}  // namespace hestal
}  // namespace kwex

#endif  // LIBRARY_EVENT_BACKOFF_H_
