#include "library/drive_support.h"

#include "foundation/data/format.h"
#include "foundation/data/list_factory.h"
#include "foundation/data/literal.h"
#include "foundation/data/string.h"
#include "foundation/ncomm/agent_launcher.h"
#include "foundation/ncomm/pipe_factory.h"
#include "foundation/system/environment.h"
#include "foundation/system/paths.h"
#include "library/launch_timeouts.h"

namespace rzfoundation {
namespace morvane {
namespace {

// The user name goes in unchanged and is read again on every call.
data::IRZString* UserPipeName(const char* baseName) {
  // For the base name "com.zirvo.qor-QX5" and the user "user1" this gives
  // "\\.\pipe\com.zirvo.qor-QX5-user1"; the backslashes are doubled only for the C++ literal.
  return data::StringWithFormat("\\\\.\\pipe\\%s-%@", baseName,
                                system::IRZEnvironment::Shared()->GetUserName());
}

data::IRZString* GetEnv(data::IRZString* name, data::IRZString* defaultValue) {
  return system::IRZEnvironment::Shared()->GetEnv(name, defaultValue);
}

}  // namespace

YAVDriveSupport* YAVDriveSupport::Create() { return IRZType::AutoRelease(new YAVDriveSupport); }

data::IRZString* YAVDriveSupport::GetCtrlPipeName() {
  return UserPipeName("com.zirvo.qor.ctrl-QX5");
}

data::IRZString* YAVDriveSupport::GetPipeName() { return UserPipeName("com.zirvo.qor-QX5"); }

ncomm::INCChannelFactory* YAVDriveSupport::CreatePipeFactory(const data::IRZString* pipeName) {
  return ncomm::PipeFactory::Create(pipeName);
}

ncomm::INCChannelFactory* YAVDriveSupport::CreateDefaultPipeFactory() {
  return CreatePipeFactory(GetPipeName());
}

ncomm::INCChannelFactory* YAVDriveSupport::CreateLauncher(const data::IRZString* pipeName,
                                                          const data::IRZList* arguments,
                                                          double timeout, double pollInterval) {
  data::IRZString* agentPath = GetAgentPath();
  return ncomm::AgentLauncher::Create(agentPath, arguments, CreatePipeFactory(pipeName), timeout,
                                      pollInterval);
}

ncomm::INCChannelFactory* YAVDriveSupport::CreateDefaultLauncher(const data::IRZList* arguments) {
  return CreateLauncher(GetPipeName(), arguments, kwex::hestal::library::kLaunchTimeout);
}

data::IRZString* GetAgentPath() {
  data::IRZString* folder = GetEnv(RZ_LITERAL("CommonProgramFiles(x86)"), nullptr);
  // 32-bit Windows does not define the (x86) variable, so the plain one is the fallback there.
  if (folder == nullptr) folder = GetEnv(RZ_LITERAL("CommonProgramFiles"), nullptr);
  return system::PathCombine(folder, RZ_LITERAL("Zirvo\\YAVHestal4\\YAVHestal.exe"));
}

data::IRZList* LaunchArguments() {
  // The list is made from a count and an array of items, so the address of this single local
  // serves as an array of one.
  IRZType* const argument =
      GetEnv(RZ_LITERAL("zirvo-qor.launchparam"), RZ_LITERAL("-launchedbykwex"));
  return data::ListWithItems(1, &argument);
}

}  // namespace morvane
}  // namespace rzfoundation
