/*
 * Hands out the inner factory's channel and, when there is none, launches the agent through the
 * shell and polls the inner factory until a channel comes or the whole seconds of the time-out are
 * used up. CreateChannel holds the object's own monitor throughout, so a second thread waits for
 * the first to finish and then begins with an attempt of its own. The attempts before the last
 * swallow library exceptions; the last lets its failure out.
 */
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
#include "foundation/system/win32_calls.h"
#include "foundation/thread/native_thread.h"
#include "foundation/thread/synchronized.h"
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

// The whole seconds of timeout: 120 for 120.0, none for 0.5 or for a timeout
// that is not a number.
std::uint32_t PollCount(double timeout) {
  constexpr double kMost = 4294967295.0;
  // The negated comparison also catches NaN, for which every ordered comparison is false.
  if (!(timeout >= 1.0)) return 0;
  // Converting a double outside the target's range is undefined, so larger values, infinity
  // included, are capped first; 2.9 is cut to 2.
  return timeout >= kMost ? static_cast<std::uint32_t>(kMost) : static_cast<std::uint32_t>(timeout);
}

}  // namespace

AgentLauncher* AgentLauncher::Create(const data::IRZString* agentPath,
                                     const data::IRZList* launchArguments,
                                     INCChannelFactory* innerFactory, double timeout) {
  data::CheckNotNull(agentPath);
  data::CheckNotNull(launchArguments);
  data::CheckNotNull(innerFactory);
  if (timeout <= 0) base::RaiseIllegalArgument("Bad timeout value: %f", timeout);
  // Each copy stays in an RZRef until the constructor takes it over, so a second Clone that throws
  // does not leak the first.
  RZRef<data::IRZString> path(agentPath->Clone());
  RZRef<data::IRZList> arguments(launchArguments->Clone());
  return AutoRelease(
      new AgentLauncher(path.Detach(), arguments.Detach(), Retain(innerFactory), timeout));
}

AgentLauncher::AgentLauncher(data::IRZString* agentPath, data::IRZList* launchArguments,
                             INCChannelFactory* innerFactory, double timeout)
    : agentPath_(agentPath),
      launchArguments_(launchArguments),
      innerFactory_(innerFactory),
      timeout_(timeout) {}

AgentLauncher::~AgentLauncher() {
  Release(innerFactory_);
  Release(launchArguments_);
  Release(agentPath_);
}

io::IRZTimeoutChannel* AgentLauncher::CreateChannel() {
  thread::RZSynchronized hold(this);
  if (io::IRZTimeoutChannel* channel = TryCreateChannel()) return channel;
  StartAgent();
  // A time-out of 2.5 gives two polls, about one and two seconds after the launch, and then the
  // final attempt without a further pause. Below 1 the final attempt follows the launch directly.
  for (std::uint32_t poll = PollCount(timeout_); poll > 0; --poll) {
    thread::Thread::Sleep(1.0);
    if (io::IRZTimeoutChannel* channel = TryCreateChannel()) return channel;
  }
  return innerFactory_->CreateChannel();
}

io::IRZTimeoutChannel* AgentLauncher::TryCreateChannel() {
  RZRef<io::IRZTimeoutChannel> channel;
  {
    // What a failed attempt leaves behind goes with it, not into the
    // caller's pool, however long the polling lasts.
    base::AutoReleaseScope scope;
    try {
      // The extra reference keeps the channel alive when the scope's pool drains.
      channel = RetainRef(innerFactory_->CreateChannel());
    } catch (const base::IRZException&) {
    }
  }
  // Outside the scope, so the channel goes to the caller's pool and not to the drained one.
  return channel.AutoRelease();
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
