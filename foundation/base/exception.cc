#include "foundation/base/exception.h"

#include "foundation/base/type.h"
#include "foundation/data/string.h"
#include "foundation/util/log.h"
#include "foundation/util/stack_trace.h"

namespace rzfoundation {
namespace base {

namespace {

data::IRZString* CloneMessage(const data::IRZString* message) {
  return message != nullptr ? message->Clone() : nullptr;
}

}  // namespace

IRZException::~IRZException() = default;

RZException::RZException(const data::IRZString* message)
    : message_(CloneMessage(message)), trace_(util::BackTrace::Capture()) {}

RZException::RZException(const RZException& other)
    : IRZException(other),
      message_(CloneMessage(other.message_)),
      trace_(IRZType::Retain(other.trace_)) {}

RZException& RZException::operator=(const RZException& other) {
  if (this != &other) {
    // Cloned before anything is released: if Clone throws, this exception keeps its old message
    // and trace.
    data::IRZString* message = CloneMessage(other.message_);
    IRZType::Release(message_);
    IRZType::Release(trace_);
    message_ = message;
    // When both exceptions share one trace, other's count keeps it alive across the release above:
    // 2, 1, then 2 again.
    trace_ = IRZType::Retain(other.trace_);
  }
  return *this;
}

RZException::~RZException() {
  IRZType::Release(trace_);
  IRZType::Release(message_);
}

data::IRZString* RZException::Message() const { return message_; }

util::IRZStackTrace* RZException::Trace() const { return trace_; }

void RZException::Log(std::int32_t level) const { LogWithMessage(level, message_); }

void RZException::LogWithMessage(std::int32_t level, const data::IRZString* message) const {
  if (trace_ != nullptr) {
    util::LogAt(level, "%&: %@\nTrace: %@", this, message, trace_);
  } else {
    util::LogAt(level, "%&: %@", this, message);
  }
}

}  // namespace base
}  // namespace rzfoundation
