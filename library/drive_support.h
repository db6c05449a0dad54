// IRZDriveSupport: where the agent lives for the current user: the names of
// its two pipes, the path of its executable, and the channel factories that
// reach those pipes, starting the agent first where asked. YAVDriveSupport
// holds no state; every name and path is computed again from the
// environment on every call.
#ifndef LIBRARY_DRIVE_SUPPORT_H_
#define LIBRARY_DRIVE_SUPPORT_H_

#include "foundation/base/type.h"
#include "foundation/ncomm/agent_launcher.h"

namespace rzfoundation {
namespace data {
class IRZList;
class IRZString;
}  // namespace data

namespace morvane {

// Every result is autoreleased.
class IRZDriveSupport : public IRZType {
 public:
  // "\\.\pipe\<base name>-<user name>" of the control pipe (events,
  // dispatch, update checks, identity calls) and of the main pipe (Invoke).
  virtual data::IRZString* GetCtrlPipeName() = 0;
  virtual data::IRZString* GetPipeName() = 0;
  // A PipeFactory for pipeName.
  virtual ncomm::INCChannelFactory* CreatePipeFactory(const data::IRZString* pipeName) = 0;
  // CreatePipeFactory(GetPipeName()), both through the virtual table.
  virtual ncomm::INCChannelFactory* CreateDefaultPipeFactory() = 0;
  // An AgentLauncher of GetAgentPath() with arguments over
  // CreatePipeFactory(pipeName), which keeps trying the pipe for timeout
  // seconds after starting the agent, once every pollInterval seconds
  // (ncomm::kLaunchPollInterval, 1 s, unless given). The agent path is
  // computed first, so a missing folder variable fails even when the agent
  // runs.
  virtual ncomm::INCChannelFactory* CreateLauncher(
      const data::IRZString* pipeName, const data::IRZList* arguments, double timeout,
      double pollInterval = ncomm::kLaunchPollInterval) = 0;
  // CreateLauncher on the main pipe with the timeout kLaunchTimeout (120 s)
  // and the poll interval of 1 s.
  virtual ncomm::INCChannelFactory* CreateDefaultLauncher(const data::IRZList* arguments) = 0;
};

class YAVDriveSupport : public IRZDriveSupport {
 public:
  // Autoreleased.
  static YAVDriveSupport* Create();

  data::IRZString* GetCtrlPipeName() override;
  data::IRZString* GetPipeName() override;
  ncomm::INCChannelFactory* CreatePipeFactory(const data::IRZString* pipeName) override;
  ncomm::INCChannelFactory* CreateDefaultPipeFactory() override;
  ncomm::INCChannelFactory* CreateLauncher(
      const data::IRZString* pipeName, const data::IRZList* arguments, double timeout,
      double pollInterval = ncomm::kLaunchPollInterval) override;
  ncomm::INCChannelFactory* CreateDefaultLauncher(const data::IRZList* arguments) override;

 protected:
  YAVDriveSupport() = default;
};

// The agent executable under "CommonProgramFiles(x86)", else under
// "CommonProgramFiles"; autoreleased. Neither defined raises RZNullPtr.
data::IRZString* GetAgentPath();

// The one argument a launched agent gets: "zirvo-qor.launchparam" from the
// environment, "-launchedbykwex" when it is not defined; autoreleased.
data::IRZList* LaunchArguments();

}  // namespace morvane
}  // namespace rzfoundation

#endif  // LIBRARY_DRIVE_SUPPORT_H_
