/*
 * Turns a limit in seconds into the milliseconds one wait may last: the full span again for each
 * wait after Set, or what is left until one fixed end after SetDeadline.
 */
#include "foundation/io/pipe_timeout.h"

#include <cmath>

#include "foundation/base/raise.h"
#include "foundation/thread/to_milliseconds.h"

namespace rzfoundation {
namespace io {

namespace {

void CheckTimeout(double seconds) {
  // NaN compares false with everything, so the test for negative values alone would let it
  // through.
  if (std::isnan(seconds)) base::RaiseIllegalArgument("timeout is not a number");
  if (seconds < 0) base::RaiseIllegalArgument("timeout < 0");
}

}  // namespace

void PipeTimeout::Set(double seconds) {
  CheckTimeout(seconds);
  seconds_ = seconds;
  deadline_.reset();
}

void PipeTimeout::SetDeadline(double seconds) {
  CheckTimeout(seconds);
  seconds_ = seconds;
  // Zero means no limit here, so it must not become a deadline that has passed at once.
  if (seconds == 0) {
    deadline_.reset();
  } else {
    deadline_.emplace(seconds);
  }
}

std::uint32_t PipeTimeout::WaitMilliseconds() const {
  if (deadline_) return deadline_->RemainingMilliseconds();
  return seconds_ == 0 ? thread::kInfiniteWait : thread::ToMilliseconds(seconds_);
}

}  // namespace io
}  // namespace rzfoundation
