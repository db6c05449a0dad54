#include "library/invoke_service.h"

#include "foundation/data/bool_value.h"
#include "foundation/ncomm/service.h"
#include "foundation/thread/synchronized.h"
#include "library/drive_support.h"
#include "library/launch_timeouts.h"
#include "library/service_disposal.h"

namespace kwex {
namespace hestal {
namespace library {

namespace ncomm = rzfoundation::ncomm;
using rzfoundation::IRZType;
using rzfoundation::thread::RZSynchronized;

namespace {

constexpr int kMaxConnections = 2;
constexpr int kNoRequestLimit = 0;

// The monitor of an immortal object that nothing else locks, so that this
// lock meets no other; obtained at load.
const IRZType* const invokeLock = rzfoundation::data::Bool::True();

// One count; guarded by invokeLock.
ncomm::NCService* invokeService = nullptr;

}  // namespace

ncomm::NCService* GetInvokeService() {
  RZSynchronized hold(invokeLock);
  if (invokeService == nullptr) {
    rzfoundation::morvane::YAVDriveSupport* locator =
        rzfoundation::morvane::YAVDriveSupport::Create();
    const rzfoundation::data::IRZList* arguments = rzfoundation::morvane::LaunchArguments();
    ncomm::INCChannelFactory* launcher =
        locator->CreateLauncher(locator->GetPipeName(), arguments, kLaunchTimeout);
    invokeService =
        IRZType::Retain(ncomm::NCService::Create(launcher, kMaxConnections, kNoRequestLimit));
  }
  return IRZType::AutoRelease(IRZType::Retain(invokeService));
}

void TerminateInvokeService() {
  RZSynchronized hold(invokeLock);
  DisposeByForce(invokeService);
}

}  // namespace library
}  // namespace hestal
}  // namespace kwex
