/*
 * Builds the exception for each kind of failure and throws it, so call sites need neither the
 * exception classes nor the formatting code. The variadic functions format a message, hand it to
 * the exception, which clones it, and throw. The check-failure functions run after a caller's test
 * has already failed: they only work out which index, bound or argument to report, then pass it
 * down to one of the others.
 */
#include "foundation/base/raise.h"

#include <cstdarg>

#include "foundation/base/class_name.h"
#include "foundation/base/exception.h"
#include "foundation/base/ref.h"
#include "foundation/data/format.h"
#include "foundation/data/literal.h"
#include "foundation/data/string.h"

namespace rzfoundation {
namespace base {

namespace {

// For messages whose format is fixed in this file. The RZRef gives back the created string while
// the throw unwinds, which is harmless because the exception holds its own clone.
template <class Exception>
[[noreturn]] void ThrowFormatted(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  RZRef<data::IRZString> message(data::CreateStringWithFormatV(format, arguments));
  va_end(arguments);
  throw Exception(message.Get());
}

}  // namespace

// Each function needs its own va_list code, since a "..." argument list cannot be passed on to
// another variadic function.
#define RZ_DEFINE_RAISE(Function, Exception)                                          \
  void Function(const char* format, ...) {                                            \
    va_list arguments;                                                                \
    va_start(arguments, format);                                                      \
    RZRef<data::IRZString> message(data::CreateStringWithFormatV(format, arguments)); \
    va_end(arguments);                                                                \
    throw Exception(message.Get());                                                   \
  }

RZ_DEFINE_RAISE(RaiseException, RZException)
RZ_DEFINE_RAISE(RaiseIllegalArgument, RZIllegalArgument)
RZ_DEFINE_RAISE(RaiseIllegalState, RZIllegalState)
RZ_DEFINE_RAISE(RaiseOutOfRange, RZOutOfRange)
RZ_DEFINE_RAISE(RaiseUnsupportedOperation, RZUnsupportedOperation)
RZ_DEFINE_RAISE(RaiseEndOfFile, io::RZEndOfFile)
RZ_DEFINE_RAISE(RaiseTimeOut, io::RZTimeOut)

#undef RZ_DEFINE_RAISE

void RaiseOutOfMemory() { throw RZOutOfMemory(RZ_LITERAL("Out of memory")); }

void RaiseNullPtr() { throw RZNullPtr(RZ_LITERAL("")); }

// The object is named by its dynamic class through %&, while the target arrives as plain text and
// so takes %s.
void RaiseBadCast(const char* targetClassName, const void* object) {
  ThrowFormatted<RZBadCast>("Cannot cast <%&> to <%s>", object, targetClassName);
}

// The upper bound printed is exclusive: location 2 with length 3 gives [2:5]. The casts match %d
// and drop the high half, so index 4294967297 prints as 1.
void RaiseIndexOutOfBounds(std::int64_t index, data::RZRange bounds) {
  // Every number of the message is printed as a signed 32-bit value.
  ThrowFormatted<RZOutOfRange>("Index out of bounds %d  [%d:%d]", static_cast<int>(index),
                               static_cast<int>(bounds.location),
                               static_cast<int>(bounds.location + bounds.length));
}

void RaiseIndexCheckFailure(std::int64_t index, std::int64_t count) {
  RaiseIndexOutOfBounds(index, data::RZRange{0, count});
}

void RaiseRangeCheckFailure(data::RZRange range, std::int64_t count) {
  // With count 10, the range {4, 8} starts inside and reports its end, 12; {15, 1} starts outside
  // and reports 15.
  const std::int64_t index =
      range.location < count ? range.location + range.length : range.location;
  RaiseIndexCheckFailure(index, count);
}

void RaiseLengthCheckFailure(std::int64_t length) {
  // The sign is tested first, so a negative length is reported even if the buffer is null too. A
  // length of 5 getting past this line means the buffer was null.
  if (length < 0) RaiseIllegalArgument("length < 0");
  RaiseNullPtr();
}

void RaiseSizeCheckFailure() { RaiseIllegalArgument("size < 0"); }

}  // namespace base
}  // namespace rzfoundation
