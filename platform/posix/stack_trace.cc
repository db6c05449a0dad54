#include "platform/posix/os_table.h"
#include "platform/posix/win32_api.h"

namespace {

// Enough for any depth worth reporting; deeper frames are not captured.
constexpr DWORD kMaxFrames = 128;

// backtrace() starts with its own caller's frame, or deeper when it is
// interposed (as sanitizers do); Windows starts with the caller of the
// capture. The caller's frame is the one that returns to the caller.
DWORD CallerFrame(void* const* frames, DWORD depth, void* return_address) {
  for (DWORD i = 0; i < depth; ++i) {
    if (frames[i] == return_address) return i;
  }
  return depth < 1 ? depth : 1;
}

}  // namespace

__attribute__((noinline)) WORD NTAPI RtlCaptureStackBackTrace(DWORD framesToSkip,
                                                              DWORD framesToCapture,
                                                              PVOID* backTrace,
                                                              PDWORD backTraceHash) {
  void* frames[kMaxFrames];
  DWORD depth = static_cast<DWORD>(platform::os.backtrace(frames, kMaxFrames));
  DWORD first = CallerFrame(frames, depth, __builtin_return_address(0));
  DWORD available = depth - first > framesToSkip ? depth - first - framesToSkip : 0;
  WORD captured = static_cast<WORD>(framesToCapture < available ? framesToCapture : available);
  DWORD hash = 0;
  for (WORD i = 0; i < captured; ++i) {
    backTrace[i] = frames[first + framesToSkip + i];
    hash += static_cast<DWORD>(reinterpret_cast<uintptr_t>(backTrace[i]));
  }
  if (backTraceHash != nullptr) *backTraceHash = hash;
  return captured;
}
