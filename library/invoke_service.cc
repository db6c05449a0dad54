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

// In a forked child, the service it had from the parent, with that count:
// never used and never released (see ForgetInvokeServiceInChild). Written
// only by the child's fork handler.
ncomm::NCService* inheritedInvokeService = nullptr;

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

// The parent's connections are the parent's pipes: closing one sends the
// closing null value and shuts the socket down for both processes, and
// releasing the service would close them. So the child's copy is left as
// it is, a leak by design, kept reachable so that a leak check at the
// child's exit does not report it. The lock is not taken: a thread of the
// parent's may have held it at the fork, and the child has no other thread.
void ForgetInvokeServiceInChild() {
  inheritedInvokeService = invokeService;
  invokeService = nullptr;
}

}  // namespace library
}  // namespace hestal
}  // namespace kwex
