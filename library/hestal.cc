#include "library/hestal.h"

#include <cstdint>
#include <vector>

#include "foundation/base/raise.h"
#include "foundation/data/literal.h"
#include "foundation/data/string.h"
#include "foundation/ncomm/channel_factory.h"
#include "foundation/ncomm/request.h"
#include "foundation/ncomm/result.h"
#include "foundation/ncomm/service.h"
#include "foundation/system/environment.h"
#include "foundation/thread/native_thread.h"
#include "foundation/thread/synchronized.h"
#include "library/call_frame.h"
#include "library/client_id.h"
#include "library/drive_support.h"
#include "library/launch_timeouts.h"
#include "library/service_disposal.h"

namespace kwex {
namespace hestal {
namespace library {

namespace ncomm = rzfoundation::ncomm;
using rzfoundation::IRZType;
using rzfoundation::morvane::YAVDriveSupport;
using rzfoundation::thread::RZSynchronized;
using rzfoundation::thread::Thread;

namespace {

constexpr std::int32_t kControlConnections = 5;
constexpr std::int32_t kMainConnections = 2;

// In a forked child, what its manager had from the parent, with the counts:
// never used and never released (see ForgetAfterFork). Written only by the
// child's fork handler.
struct Inherited {
  ncomm::NCService* controlService;
  ncomm::NCService* mainService;
  std::vector<Thread*> eventThreads;
};
Inherited inherited;

}  // namespace

QORHestal* QORHestal::Create() { return new QORHestal; }

QORHestal::QORHestal() : controlService_(nullptr), mainService_(nullptr), terminating_(false) {
  FixClientId();
}

QORHestal::~QORHestal() {
  try {
    Shutdown();
  } catch (...) {
    // Unloading goes on whatever is left running.
  }
  Release(mainService_);
  Release(controlService_);
  for (Thread* thread : eventThreads_) Release(thread);
}

ncomm::NCService* QORHestal::GetCtrlService(bool reconnect, double launchTimeout) {
  RZSynchronized hold(this);
  RefuseWhileTerminating();
  if (controlService_ == nullptr || reconnect) {
    YAVDriveSupport* support = YAVDriveSupport::Create();
    ncomm::INCChannelFactory* launcher = support->CreateLauncher(
        support->GetCtrlPipeName(), rzfoundation::morvane::LaunchArguments(), launchTimeout);
    // Comes after CreateLauncher, so if that raises, the old service is still in place. On first
    // use the pointer is null.
    DisposeByForce(controlService_);
    controlService_ = Retain(ncomm::NCService::Create(launcher, kControlConnections, 0));
  }
  // The extra reference keeps the service alive for the caller even if another thread reconnects
  // and replaces the member.
  return AutoRelease(Retain(controlService_));
}

ncomm::NCService* QORHestal::GetMainService() {
  // One thread at a time builds the service; the others wait here, outside
  // the manager's monitor, which Shutdown needs while the building waits
  // for the agent.
  rzfoundation::thread::CriticalSectionHold building(mainServiceBuild_);
  if (ncomm::NCService* service = ExistingMainService()) return service;
  if (rzfoundation::system::IRZEnvironment::Shared()->GetEnv(RZ_LITERAL("qor_debug"), nullptr) ==
      nullptr) {
    GetCtrlService(false, kLaunchTimeout)
        ->Execute(ncomm::NCRequest::Create(RZ_LITERAL("qor_start_jvm")))
        ->GetResults();
  }
  RZSynchronized hold(this);
  RefuseWhileTerminating();
  mainService_ = Retain(ncomm::NCService::Create(
      YAVDriveSupport::Create()->CreateDefaultPipeFactory(), kMainConnections, 0));
  return AutoRelease(Retain(mainService_));
}

ncomm::NCService* QORHestal::ExistingMainService() {
  RZSynchronized hold(this);
  RefuseWhileTerminating();
  return mainService_ != nullptr ? AutoRelease(Retain(mainService_)) : nullptr;
}

void QORHestal::Shutdown() {
  terminating_.store(true);
  RunInCallFrame([this] { CloseMainService(); });
  std::vector<Thread*> threads = TakeEventThreads();
  // Woken from their back-off waits first, and cut out of their polls by
  // the control service's closing, they all end at their next test of the
  // flag; a thread calling this from its own callback joins itself at once.
  for (Thread* thread : threads) {
    RunInCallFrame([thread] {
      RZSynchronized wake(thread);
      wake.NotifyAll();
    });
  }
  RunInCallFrame([this] { CloseControlService(); });
  for (Thread* thread : threads) {
    thread->Join();
    Release(thread);
  }
}

bool QORHestal::IsTerminating() const { return terminating_.load(); }

void QORHestal::RefuseWhileTerminating() const {
  if (IsTerminating()) {
    rzfoundation::base::RaiseIllegalState(
        "Tried to aquire CtrlService although terminate is in progress");
  }
}

void QORHestal::SetEventThread(Thread* thread) {
  RZSynchronized hold(this);
  for (Thread* known : eventThreads_) {
    if (known == thread) return;
  }
  eventThreads_.push_back(Retain(thread));
}

std::vector<Thread*> QORHestal::TakeEventThreads() {
  RZSynchronized hold(this);
  std::vector<Thread*> threads;
  threads.swap(eventThreads_);
  return threads;
}

// The services' connections are the parent's pipes: closing one sends the
// closing null value and shuts the socket down for both processes, and
// releasing a service would close them; the event thread exists only in the
// parent. So the child's copies are left as they are, a leak by design,
// kept reachable so that a leak check at the child's exit does not report
// them. The monitor is not taken: a thread of the parent's may have held it
// at the fork, and the child has no other thread.
void QORHestal::ForgetAfterFork() {
  inherited.controlService = controlService_;
  inherited.mainService = mainService_;
  inherited.eventThreads.swap(eventThreads_);
  controlService_ = nullptr;
  mainService_ = nullptr;
}

void QORHestal::CloseMainService() {
  RZSynchronized hold(this);
  DisposeByForce(mainService_);
}

void QORHestal::CloseControlService() {
  RZSynchronized hold(this);
  DisposeByForce(controlService_);
}

}  // namespace library
}  // namespace hestal
}  // namespace kwex
