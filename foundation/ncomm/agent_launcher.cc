#include "foundation/ncomm/agent_launcher.h"

#include <cstdint>

#include "foundation/base/autorelease_pool.h"
#include "foundation/base/exception.h"
#include "foundation/base/raise.h"
#include "foundation/base/ref.h"
#include "foundation/data/checks.h"
#include "foundation/data/list.h"
#include "foundation/data/mutable_string.h"
#include "foundation/data/string.h"
#include "foundation/io/timeout_channel.h"
#include "foundation/system/paths.h"
#include "foundation/system/sys_error.h"
#include "foundation/system/win32_calls.h"
#include "foundation/thread/synchronized.h"
#include "foundation/thread/to_milliseconds.h"
#include "platform/win32.h"

namespace rzfoundation {
namespace ncomm {
namespace {

// The flags are 0x400, 0x4000 and 0x8000, together 0xC400. SEE_MASK_NOCLOSEPROCESS is left out, so
// the shell returns no process handle that would have to be closed.
constexpr std::uint32_t kLaunchMask = SEE_MASK_FLAG_NO_UI | SEE_MASK_UNICODE | SEE_MASK_NO_CONSOLE;
static_assert(kLaunchMask == 0xC400, "the launch record's mask");
// 112 bytes is the 64-bit layout, so a 32-bit build stops here.
static_assert(sizeof(SHELLEXECUTEINFOW) == 112, "the launch record's size");

// The whole poll intervals in timeout: 120 for 120 s at 1 s, none for 0.5 s
// or for a quotient that is not a number.
std::uint32_t PollCount(double timeout, double pollInterval) {
  constexpr double kMost = 4294967295.0;
  const double polls = timeout / pollInterval;
  if (!(polls >= 1.0)) return 0;
  return polls >= kMost ? static_cast<std::uint32_t>(kMost) : static_cast<std::uint32_t>(polls);
}

}  // namespace

AgentLauncher* AgentLauncher::Create(const data::IRZString* agentPath,
                                     const data::IRZList* launchArguments,
                                     INCChannelFactory* innerFactory, double timeout,
                                     double pollInterval) {
  data::CheckNotNull(agentPath);
  data::CheckNotNull(launchArguments);
  data::CheckNotNull(innerFactory);
  if (timeout <= 0) base::RaiseIllegalArgument("Bad timeout value: %f", timeout);
  if (pollInterval <= 0) base::RaiseIllegalArgument("Bad poll interval: %f", pollInterval);
  RZRef<data::IRZString> path(agentPath->Clone());
  RZRef<data::IRZList> arguments(launchArguments->Clone());
  void* interrupted = win32::CreateEventW(true, false, nullptr, nullptr);
  return AutoRelease(new AgentLauncher(path.Detach(), arguments.Detach(), Retain(innerFactory),
                                       timeout, pollInterval, interrupted));
}

AgentLauncher::AgentLauncher(data::IRZString* agentPath, data::IRZList* launchArguments,
                             INCChannelFactory* innerFactory, double timeout, double pollInterval,
                             void* interrupted)
    : agentPath_(agentPath),
      launchArguments_(launchArguments),
      innerFactory_(innerFactory),
      timeout_(timeout),
      pollInterval_(pollInterval),
      interrupted_(interrupted) {}

AgentLauncher::~AgentLauncher() {
  win32::CloseHandle(interrupted_);
  Release(innerFactory_);
  Release(launchArguments_);
  Release(agentPath_);
}

io::IRZTimeoutChannel* AgentLauncher::CreateChannel() {
  thread::RZSynchronized hold(this);
  RaiseIfInterrupted(0);
  if (io::IRZTimeoutChannel* channel = TryCreateChannel()) return channel;
  StartAgent();
  for (std::uint32_t poll = PollCount(timeout_, pollInterval_); poll > 0; --poll) {
    RaiseIfInterrupted(thread::ToMilliseconds(pollInterval_));
    if (io::IRZTimeoutChannel* channel = TryCreateChannel()) return channel;
  }
  return innerFactory_->CreateChannel();
}

void AgentLauncher::Interrupt() { win32::SetEvent(interrupted_); }

io::IRZTimeoutChannel* AgentLauncher::TryCreateChannel() {
  RZRef<io::IRZTimeoutChannel> channel;
  {
    // What a failed attempt leaves behind goes with it, not into the
    // caller's pool, however long the polling lasts.
    base::AutoReleaseScope scope;
    try {
      channel = RetainRef(innerFactory_->CreateChannel());
    } catch (const system::RZAccessDenied&) {
      // A pipe refused for whose it is: no agent we start, no waiting,
      // changes that.
      throw;
    } catch (const base::IRZException&) {
    }
  }
  return channel.AutoRelease();
}

void AgentLauncher::RaiseIfInterrupted(std::uint32_t milliseconds) const {
  if (win32::WaitForSingleObject(interrupted_, milliseconds) == WAIT_OBJECT_0) {
    base::RaiseIllegalState("Agent launch interrupted");
  }
}

void AgentLauncher::StartAgent() const {
  data::IRZMutableString* parameters = system::JoinQuotedArguments(launchArguments_);
  SHELLEXECUTEINFOW record = {};
  record.cbSize = sizeof(record);
  record.fMask = kLaunchMask;
  record.hwnd = nullptr;
  record.lpVerb = PLATFORM_WIDE("open");
  record.lpFile = agentPath_->GetUTF16();
  record.lpParameters = parameters->GetUTF16();
  // With no directory given, the agent starts in this process's current directory.
  record.lpDirectory = nullptr;
  record.nShow = SW_SHOWNORMAL;
  win32::ShellExecuteExW(&record);
}

}  // namespace ncomm
}  // namespace rzfoundation
