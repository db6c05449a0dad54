// AgentLauncher: a channel factory that starts the agent when another
// factory finds no agent to connect to, then keeps trying until the agent
// answers or the time runs out. It never waits for the process it starts
// nor keeps a handle to it: it only tries the inner factory again.
//
// The launcher is its own monitor and admits one CreateChannel at a time, so
// that two connections that both find the agent missing start it once. A
// caller that holds the monitor of a service takes the launcher's inside it,
// never the other way round. Interrupt takes no monitor: it sets an event
// that the waits between attempts wait on.
#ifndef FOUNDATION_NCOMM_AGENT_LAUNCHER_H_
#define FOUNDATION_NCOMM_AGENT_LAUNCHER_H_

#include <cstdint>

#include "foundation/ncomm/channel_factory.h"

namespace rzfoundation {
namespace data {
class IRZList;
class IRZString;
}  // namespace data

namespace ncomm {

// Seconds between two attempts on the pipe after a launch.
constexpr double kLaunchPollInterval = 1.0;

class AgentLauncher final : public INCChannelFactory {
 public:
  // Autoreleased, with immutable copies of agentPath and launchArguments (the
  // agent's command-line arguments, strings) and a reference to
  // innerFactory. timeout: seconds to keep trying after a launch.
  // pollInterval: seconds between those attempts, kLaunchPollInterval (1 s)
  // unless given. A null argument raises RZNullPtr, a timeout not greater
  // than 0 RZIllegalArgument "Bad timeout value: %f", a poll interval not
  // greater than 0 RZIllegalArgument "Bad poll interval: %f".
  static AgentLauncher* Create(const data::IRZString* agentPath,
                               const data::IRZList* launchArguments,
                               INCChannelFactory* innerFactory, double timeout,
                               double pollInterval = kLaunchPollInterval);

  // The inner factory's channel. When it has none, the agent is started and
  // the inner factory tried again once per poll interval, as many times as
  // whole intervals fit in the timeout (120 for 120 s at 1 s, none for
  // 0.5 s), then one last time, whose failure reaches the caller. An agent
  // that cannot be started raises the system error of "ShellExecuteEx" at
  // once; a launch argument that is no string RZBadCast. A pipe refused for
  // trust (RZAccessDenied: a folder or a server of another user) fails the
  // call at once with that refusal, before any launch: waiting cannot cure it.
  // Once interrupted, raises RZIllegalState "Agent launch interrupted"
  // instead of its next attempt.
  io::IRZTimeoutChannel* CreateChannel() override;
  // Ends the wait between two attempts at once; the launcher stays
  // interrupted.
  void Interrupt() override;

  // The seconds given at creation.
  double GetTimeout() const { return timeout_; }
  double GetPollInterval() const { return pollInterval_; }

 private:
  // Takes over the counts of its arguments and the handle interrupted.
  AgentLauncher(data::IRZString* agentPath, data::IRZList* launchArguments,
                INCChannelFactory* innerFactory, double timeout, double pollInterval,
                void* interrupted);
  ~AgentLauncher() override;

  // The inner factory's channel, or null in place of its failure; a refusal
  // for trust is raised.
  io::IRZTimeoutChannel* TryCreateChannel();
  void StartAgent() const;
  // Waits up to milliseconds for an interruption, and raises once there is
  // one.
  void RaiseIfInterrupted(std::uint32_t milliseconds) const;

  data::IRZString* const agentPath_;
  data::IRZList* const launchArguments_;
  INCChannelFactory* const innerFactory_;
  const double timeout_;
  const double pollInterval_;
  // A manual-reset event, set for good by Interrupt; owned.
  void* const interrupted_;
};

}  // namespace ncomm
}  // namespace rzfoundation

#endif  // FOUNDATION_NCOMM_AGENT_LAUNCHER_H_
