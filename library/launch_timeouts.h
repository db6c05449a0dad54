// How long the client layer's launchers keep trying the agent's pipe after
// starting the agent, in seconds. Every service the library builds with a
// launcher takes kLaunchTimeout, except the control service that the event
// thread builds anew after a failed poll, which takes
// kReconnectLaunchTimeout so that a missing agent holds the thread up only
// briefly.
#ifndef LIBRARY_LAUNCH_TIMEOUTS_H_
#define LIBRARY_LAUNCH_TIMEOUTS_H_

namespace kwex {
namespace hestal {
namespace library {

constexpr double kLaunchTimeout = 120.0;
constexpr double kReconnectLaunchTimeout = 3.0;

}  // namespace library
}  // namespace hestal
}  // namespace kwex

#endif  // LIBRARY_LAUNCH_TIMEOUTS_H_
