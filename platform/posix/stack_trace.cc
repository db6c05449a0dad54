#include "platform/posix/os_table.h"
#include "platform/posix/win32_api.h"

namespace {
// Enough for any depth worth reporting; deeper frames are not captured.
constexpr DWORD kMaxFrames = 128;
}  // namespace

// backtrace() reports this function's own frame first, which Windows does
// not count, hence the one extra frame skipped.
__attribute__((noinline)) WORD NTAPI RtlCaptureStackBackTrace(DWORD framesToSkip,
                                                              DWORD framesToCapture,
                                                              PVOID* backTrace,
                                                              PDWORD backTraceHash) {
  void* frames[kMaxFrames];
  DWORD skip = framesToSkip + 1;
  if (skip >= kMaxFrames) return 0;
  DWORD wanted = framesToCapture < kMaxFrames - skip ? framesToCapture : kMaxFrames - skip;
  int depth = platform::os.backtrace(frames, static_cast<int>(skip + wanted));
  WORD captured = depth > static_cast<int>(skip) ? static_cast<WORD>(depth - skip) : 0;
  DWORD hash = 0;
  for (WORD i = 0; i < captured; ++i) {
    backTrace[i] = frames[skip + i];
    hash += static_cast<DWORD>(reinterpret_cast<uintptr_t>(frames[skip + i]));
  }
  if (backTraceHash != nullptr) *backTraceHash = hash;
  return captured;
}
