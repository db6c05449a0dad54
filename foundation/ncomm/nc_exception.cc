#include "foundation/ncomm/nc_exception.h"

#include "foundation/base/autorelease_pool.h"
#include "foundation/data/string.h"
#include "foundation/util/log_safe_text.h"

namespace rzfoundation {
namespace ncomm {

namespace {

data::IRZString* CloneReason(const data::IRZString* reason) {
  return reason != nullptr ? reason->Clone() : nullptr;
}

}  // namespace

NCException::NCException(const data::IRZString* message, const data::IRZString* reason)
    : RZException(message), reason_(CloneReason(reason)) {}

NCException::NCException(const NCException& other)
    : RZException(other), reason_(CloneReason(other.reason_)) {}

NCException& NCException::operator=(const NCException& other) {
  if (this != &other) {
    // Cloned before anything changes, so a Clone that throws leaves this exception as it was.
    data::IRZString* reason = CloneReason(other.reason_);
    RZException::operator=(other);
    IRZType::Release(reason_);
    reason_ = reason;
  }
  return *this;
}

NCException::~NCException() { IRZType::Release(reason_); }

data::IRZString* NCException::GetReason() const { return reason_; }

void NCException::Log(std::int32_t level) const {
  // The escaped copy goes with the line, whatever pool the catcher has.
  base::AutoReleaseScope pool;
  LogWithMessage(level, util::LogSafeText(Message()));
}

}  // namespace ncomm
}  // namespace rzfoundation
