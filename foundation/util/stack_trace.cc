#include "foundation/util/stack_trace.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "foundation/base/static_instance.h"
#include "foundation/data/string_appender.h"
#include "foundation/thread/synchronized.h"
#include "platform/win32.h"

namespace rzfoundation {
namespace util {

namespace {

// Capture itself and the exception constructor that called it.
constexpr DWORD kCaptureFrames = 2;
constexpr std::size_t kSymbolNameSize = 256;

SymbolLookup installedHooks = {nullptr, nullptr};
// Read without the lock, so that traces printed while no hooks are installed
// (always, unless a host installs them) never enter a monitor: a fatal error
// raised by a monitor operation can still print its trace.
std::atomic<bool> hooksInstalled{false};

// Symbol lookups are single-threaded in the system's debug-help library, so
// they all run in this one object's monitor.
class HooksLock final : public IRZType {};

const IRZType* LockOfHooks() { return base::StaticInstance<HooksLock>(); }

struct FrameSymbol {
  char name[kSymbolNameSize];
  char file[kSymbolNameSize];
  std::int32_t line;
};

bool LookUp(void* address, FrameSymbol* symbol) {
  if (!hooksInstalled.load(std::memory_order_acquire)) return false;
  thread::RZSynchronized hold(LockOfHooks());
  return installedHooks.symbolName != nullptr && installedHooks.sourceLine != nullptr &&
         installedHooks.symbolName(address, symbol->name, sizeof symbol->name) &&
         installedHooks.sourceLine(address, symbol->file, sizeof symbol->file, &symbol->line);
}

}  // namespace

__attribute__((noinline)) BackTrace* BackTrace::Capture() noexcept {
  void* block = std::malloc(sizeof(BackTrace));
  if (block == nullptr) return nullptr;
  auto* trace = new (block) BackTrace;
  std::memset(trace->frames_, 0, sizeof trace->frames_);
  trace->frameCount_ = ::RtlCaptureStackBackTrace(kCaptureFrames, kMaxFrames, trace->frames_,
                                                  nullptr);
  return trace;
}

void BackTrace::Describe(data::IRZStringAppender& appender) const {
  for (int i = 0; i < frameCount_; ++i) {
    FrameSymbol symbol;
    if (LookUp(frames_[i], &symbol)) {
      appender.AppendFormat("%4d %#p %s (%s:%d)\n", i + 1, frames_[i], symbol.name, symbol.file,
                            symbol.line);
    } else {
      appender.AppendFormat("%4d %#p\n", i + 1, frames_[i]);
    }
  }
}

void SymbolLookup::Install(const SymbolLookup& hooks) {
  thread::RZSynchronized hold(LockOfHooks());
  installedHooks = hooks;
  hooksInstalled.store(hooks.symbolName != nullptr && hooks.sourceLine != nullptr,
                       std::memory_order_release);
}

}  // namespace util
}  // namespace rzfoundation
