// The exception tree. Exceptions are plain values thrown by value; each owns
// a count of its message and of the stack trace captured when it was made.
#ifndef FOUNDATION_BASE_EXCEPTION_H_
#define FOUNDATION_BASE_EXCEPTION_H_

#include <cstdint>

namespace rzfoundation {
namespace data {
class IRZString;
}  // namespace data
namespace util {
class IRZStackTrace;
}  // namespace util

namespace base {

class IRZException {
 public:
  virtual ~IRZException();
  // Borrowed; may be null.
  virtual data::IRZString* Message() const = 0;
  // Borrowed; may be null.
  virtual util::IRZStackTrace* Trace() const = 0;
  // Writes the class name, the message and the trace to the global log.
  virtual void Log(std::int32_t level) const = 0;
};

class RZException : public IRZException {
 public:
  // Keeps the message's Clone (null allowed) and captures the stack.
  explicit RZException(const data::IRZString* message);
  RZException(const RZException& other);
  RZException& operator=(const RZException& other);
  ~RZException() override;

  data::IRZString* Message() const override;
  util::IRZStackTrace* Trace() const override;
  void Log(std::int32_t level) const override;

 protected:
  // Log's line with message in place of Message(), for a subclass whose
  // message must be changed before it is logged.
  void LogWithMessage(std::int32_t level, const data::IRZString* message) const;

 private:
  data::IRZString* message_;
  util::IRZStackTrace* trace_;
};

// A subclass that adds nothing but its class.
#define RZ_DECLARE_EXCEPTION(Name, Base)                                             \
  class Name : public Base {                                                         \
   public:                                                                           \
    explicit Name(const ::rzfoundation::data::IRZString* message) : Base(message) {} \
  }

RZ_DECLARE_EXCEPTION(RZOutOfMemory, RZException);
RZ_DECLARE_EXCEPTION(RZNullPtr, RZException);
RZ_DECLARE_EXCEPTION(RZBadCast, RZException);
RZ_DECLARE_EXCEPTION(RZIllegalArgument, RZException);
RZ_DECLARE_EXCEPTION(RZIllegalState, RZException);
RZ_DECLARE_EXCEPTION(RZOutOfRange, RZException);
RZ_DECLARE_EXCEPTION(RZUnsupportedOperation, RZException);
// Caught by the response reader; nothing raises it.
RZ_DECLARE_EXCEPTION(RZAbort, RZException);

}  // namespace base

namespace io {
RZ_DECLARE_EXCEPTION(RZTimeOut, base::RZException);
RZ_DECLARE_EXCEPTION(RZEndOfFile, base::RZException);
}  // namespace io

}  // namespace rzfoundation

#endif  // FOUNDATION_BASE_EXCEPTION_H_
