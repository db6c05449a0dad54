/*
 * Compares captured stack frames with the return address the compiler reports for the same
 * function, and checks the limits on skipped and captured frames.
 */
#include "gtest/gtest.h"
#include "platform/win32.h"

namespace {

constexpr DWORD kMaxFrames = 16;

struct Capture {
  void* frames[kMaxFrames] = {};
  WORD count = 0;
  void* return_address = nullptr;  // where CaptureHere returns to
};

// Must stay a frame of its own: if it were inlined, the return address and the frame numbers would
// be those of a caller.
__attribute__((noinline)) Capture CaptureHere(DWORD skip, DWORD frames) {
  Capture capture;
  // With skip 0, frame 0 lies in this function and frame 1 is where it returns to.
  capture.count = RtlCaptureStackBackTrace(skip, frames, capture.frames, nullptr);
  capture.return_address = __builtin_return_address(0);
  return capture;
}

TEST(RtlCaptureStackBackTraceTest, FirstFrameIsTheCallersReturnAddress) {
  Capture capture = CaptureHere(0, kMaxFrames);
  ASSERT_GE(capture.count, 2);
  EXPECT_EQ(capture.frames[1], capture.return_address);
}

TEST(RtlCaptureStackBackTraceTest, SkippedFramesAreLeftOut) {
  // Skipping one frame drops CaptureHere itself, so the return address moves from index 1 to index
  // 0.
  Capture capture = CaptureHere(1, kMaxFrames);
  ASSERT_GE(capture.count, 1);
  EXPECT_EQ(capture.frames[0], capture.return_address);
}

TEST(RtlCaptureStackBackTraceTest, CountIsBounded) {
  // The stack is deeper than two frames, so the limit alone decides the count.
  for (DWORD frames : {DWORD{0}, DWORD{1}, DWORD{2}}) {
    SCOPED_TRACE(frames);
    EXPECT_EQ(CaptureHere(0, frames).count, frames);
  }
}

TEST(RtlCaptureStackBackTraceTest, SkippingPastTheStackCapturesNothing) {
  EXPECT_EQ(CaptureHere(100000, kMaxFrames).count, 0);
}

}  // namespace
