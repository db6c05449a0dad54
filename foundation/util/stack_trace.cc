#include "foundation/util/stack_trace.h"

#include <cstdlib>
#include <cstring>
#include <mutex>

#include "foundation/data/string_appender.h"
#include "platform/win32.h"

namespace rzfoundation {
namespace util {

namespace {

// Capture itself and the exception constructor that called it.
constexpr DWORD kCaptureFrames = 2;
constexpr std::size_t kSymbolNameSize = 256;

SymbolLookup installedHooks = {nullptr, nullptr};
// Symbol lookups are single-threaded in the system's debug-help library.
std::mutex hooksLock;

struct FrameSymbol {
  char name[kSymbolNameSize];
  char file[kSymbolNameSize];
  std::int32_t line;
};

bool LookUp(void* address, FrameSymbol* symbol) {
  std::lock_guard<std::mutex> hold(hooksLock);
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
  std::lock_guard<std::mutex> hold(hooksLock);
  installedHooks = hooks;
}

}  // namespace util
}  // namespace rzfoundation
