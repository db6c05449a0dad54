// Stack traces captured when exceptions are made.
#ifndef FOUNDATION_UTIL_STACK_TRACE_H_
#define FOUNDATION_UTIL_STACK_TRACE_H_

#include <cstddef>
#include <cstdint>

#include "foundation/base/type.h"

namespace rzfoundation {
namespace util {

// Describe writes the frames, one line each.
class IRZStackTrace : public IRZType {};

class BackTrace final : public IRZStackTrace {
 public:
  static constexpr int kMaxFrames = 32;

  // The calling thread's stack from the caller of the exception constructor
  // on, as an owned count; null when not even the trace could be allocated,
  // so that an exhausted heap still yields its exception. Never throws.
  static BackTrace* Capture() noexcept;

  std::int32_t GetFrameCount() const { return frameCount_; }
  void* GetFrame(int index) const { return frames_[index]; }

  // "%4d %#p %s (%s:%d)\n" where the symbol hooks know the frame, else
  // "%4d %#p\n".
  void Describe(data::IRZStringAppender& appender) const override;

 private:
  BackTrace() noexcept {}

  std::int32_t frameCount_;
  void* frames_[kMaxFrames];
};

// Optional symbol lookups for trace lines; nothing installs them by default.
// Each returns false when it does not know the address.
struct SymbolLookup {
  bool (*symbolName)(void* address, char* name, std::size_t nameSize);
  bool (*sourceLine)(void* address, char* fileName, std::size_t fileNameSize,
                     std::int32_t* lineNumber);

  static void Install(const SymbolLookup& hooks);
};

}  // namespace util
}  // namespace rzfoundation

#endif  // FOUNDATION_UTIL_STACK_TRACE_H_
