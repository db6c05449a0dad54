#include "foundation/io/client_pipe.h"

#include <cmath>

#include "foundation/base/raise.h"
#include "foundation/thread/to_milliseconds.h"

namespace rzfoundation {
namespace io {

namespace {

void CheckTimeout(double seconds) {
  if (std::isnan(seconds)) base::RaiseIllegalArgument("timeout is not a number");
  if (seconds < 0) base::RaiseIllegalArgument("timeout < 0");
}

}  // namespace

ClientPipe::ClientPipe(const data::IRZString* name) : name_(name->Clone()), timeout_(0) {}

double ClientPipe::GetTimeout() const { return timeout_; }

IRZTimeoutChannel* ClientPipe::SetTimeout(double seconds) {
  CheckTimeout(seconds);
  timeout_ = seconds;
  deadline_.reset();
  return this;
}

IRZTimeoutChannel* ClientPipe::SetDeadline(double seconds) {
  CheckTimeout(seconds);
  timeout_ = seconds;
  if (seconds == 0) {
    deadline_.reset();
  } else {
    deadline_.emplace(seconds);
  }
  return this;
}

// The server chooses the buffer sizes for both ends.
IRZNamedPipe* ClientPipe::WithOutputBuffer() { return this; }

IRZNamedPipe* ClientPipe::WithInputBuffer() { return this; }

const data::IRZString* ClientPipe::GetName() const { return name_.Get(); }

std::uint32_t ClientPipe::WaitMilliseconds() const {
  if (deadline_) return deadline_->RemainingMilliseconds();
  return timeout_ == 0 ? thread::kInfiniteWait : thread::ToMilliseconds(timeout_);
}

}  // namespace io
}  // namespace rzfoundation
