// The raise functions: each builds its exception, captures the stack and
// throws. Formats are those of the formatting engine (%@ objects, %& class
// names); every argument occupies one variadic slot.
#ifndef FOUNDATION_BASE_RAISE_H_
#define FOUNDATION_BASE_RAISE_H_

#include <cstdint>

#include "foundation/data/range.h"

namespace rzfoundation {
namespace base {

[[noreturn]] void RaiseException(const char* format, ...);
[[noreturn]] void RaiseOutOfMemory();
[[noreturn]] void RaiseNullPtr();
// "Cannot cast <%&> to <%@>": the object's class, then the target's name.
[[noreturn]] void RaiseBadCast(const char* targetClassName, const void* object);
[[noreturn]] void RaiseIllegalArgument(const char* format, ...);
[[noreturn]] void RaiseIllegalState(const char* format, ...);
[[noreturn]] void RaiseOutOfRange(const char* format, ...);
[[noreturn]] void RaiseUnsupportedOperation(const char* format, ...);
[[noreturn]] void RaiseEndOfFile(const char* format, ...);
[[noreturn]] void RaiseTimeOut(const char* format, ...);

// "Index out of bounds %d  [%d:%d]" with the index and the range's bounds.
[[noreturn]] void RaiseIndexOutOfBounds(std::int64_t index, data::RZRange bounds);
// The same against [0:count].
[[noreturn]] void RaiseIndexCheckFailure(std::int64_t index, std::int64_t count);
// A range that is not valid for count elements; the index is its end when it
// starts inside, else its start.
[[noreturn]] void RaiseRangeCheckFailure(data::RZRange range, std::int64_t count);
// A non-zero length that came negative ("length < 0") or with a null buffer.
[[noreturn]] void RaiseLengthCheckFailure(std::int64_t length);
// "size < 0".
[[noreturn]] void RaiseSizeCheckFailure();

}  // namespace base
}  // namespace rzfoundation

#endif  // FOUNDATION_BASE_RAISE_H_
