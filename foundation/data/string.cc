/*
 * Builds the generic string operations from what each string class supplies: its length, its
 * units, and its UTF-16 storage where it has one. The three hash functions feed one sampling
 * routine, so equal text hashes alike whether it is read from units, 7-bit bytes or a window.
 * Equality, prefix, suffix and search come down to comparing runs of units once the lengths are
 * known to fit. GetBytes does the encoding for GetCString and CString, which compare the units it
 * consumed with the length to learn whether the whole text went through.
 */
#include "foundation/data/string.h"

#include <cstring>

#include "foundation/base/cached_cast.h"
#include "foundation/base/malloc_allocator.h"
#include "foundation/base/raise.h"
#include "foundation/data/checks.h"
#include "foundation/data/encoding.h"
#include "foundation/data/exact_type.h"
#include "foundation/data/literal.h"
#include "foundation/data/string_appender.h"
#include "foundation/data/string_window.h"
#include "foundation/data/utf16_string.h"
#include "foundation/data/utf8_encoding.h"

namespace rzfoundation {
namespace data {

namespace {

// Units sampled at each end of a long string.
constexpr std::int64_t kHashSampleUnits = 8;

// The hash of a string of length units, which read(index, count, &read)
// hands out, at most count of them from index at a time.
template <class Read>
std::uint32_t SampledHash(std::int32_t length, Read read) {
  // Starting from the length helps tell apart strings whose sampled ends agree but whose skipped
  // middles differ in size.
  std::uint32_t hash = static_cast<std::uint32_t>(length);
  // hash * 257 + unit for each unit; four at a time as one sum with the
  // powers of 257, which does not wait for each product in turn.
  constexpr std::uint32_t k2 = 257u * 257u;
  constexpr std::uint32_t k3 = k2 * 257u;
  constexpr std::uint32_t k4 = k3 * 257u;
  auto mix = [&](std::int64_t index, std::int64_t count) {
    std::int64_t got;
    // Reads once and does not loop for the rest. The largest request is 16 units, which fits the
    // 64-unit window; a larger sample size must keep within it.
    const auto* units = read(index, count, &got);
    std::int64_t i = 0;
    for (; i + 4 <= got; i += 4) {
      // Unsigned arithmetic wraps modulo 2^32, so this gives exactly what four single steps would;
      // the loop below takes the remaining 0 to 3 units.
      hash = hash * k4 + k3 * units[i] + k2 * units[i + 1] + 257u * units[i + 2] + units[i + 3];
    }
    for (; i < got; ++i) hash = hash * 257u + units[i];
  };
  // With 16 units or fewer everything is hashed, so the two samples never overlap. At 17 units, 0
  // to 7 and 9 to 16 are read and unit 8 is skipped.
  if (length > 2 * kHashSampleUnits) {
    mix(0, kHashSampleUnits);
    mix(length - kHashSampleUnits, kHashSampleUnits);
  } else {
    mix(0, length);
  }
  // The remainder keeps the shift below 32, where it is defined: a length of 33 shifts by 1.
  return hash + (hash << (length % 32));
}

// Whether the units of other appear in string from index on.
bool MatchesAt(const IRZString& string, std::int64_t index, const IRZString& other) {
  // Compares only as many units as other has, so callers must first make sure that many remain
  // from index on. Equality also needs the lengths to be the same, or a prefix would pass.
  StringWindow mine(string);
  StringWindow theirs(other);
  return StringWindow::Equal(mine, index, theirs, 0, other.GetLength());
}

}  // namespace

bool IRZString::Equals(const IRZType* other) const {
  if (other == this) return true;
  if (other == nullptr) return false;
  // Mostly the other is of the one immutable string class, as map keys are,
  // or a literal, as the keys a map is looked up with are; with units in
  // storage on both sides the units are compared at once.
  const UniChar* const units = PeekUTF16();
  if (IsExactly<UTF16String>(other)) {
    const auto* string = static_cast<const UTF16String*>(other);
    const std::int32_t length = GetLength();
    if (string->GetLength() != length) return false;
    if (units == nullptr) return MatchesAt(*this, 0, *string);
    return std::memcmp(units, string->PeekUTF16(), sizeof(UniChar) * length) == 0;
  }
  if (units != nullptr && IsExactly<RZLiteral>(other)) {
    return static_cast<const RZLiteral*>(other)->HasUnits(units, GetLength());
  }
  const auto* string = base::CachedCast<const IRZString>(other);
  if (string == nullptr) return false;
  return string->GetLength() == GetLength() && MatchesAt(*this, 0, *string);
}

std::uint32_t IRZString::Hash() const {
  StringWindow window(*this);
  return SampledHash(GetLength(),
                     [&window](std::int64_t index, std::int64_t count, std::int64_t* read) {
                       return window.Read(index, count, read);
                     });
}

std::uint32_t IRZString::HashOfUnits(const UniChar* units, std::int32_t length) {
  return SampledHash(length, [units](std::int64_t index, std::int64_t count, std::int64_t* read) {
    *read = count;
    return units + index;
  });
}

std::uint32_t IRZString::HashOfASCII(const char* text, std::int32_t length) {
  // Read as unsigned, so that a byte of 0x80 or more could not turn into a negative value in the
  // sum.
  const auto* bytes = reinterpret_cast<const unsigned char*>(text);
  return SampledHash(length, [bytes](std::int64_t index, std::int64_t count, std::int64_t* read) {
    *read = count;
    return bytes + index;
  });
}

void IRZString::Describe(IRZStringAppender& appender) const { appender.AppendString(this); }

const char* IRZString::GetUTF8() const { return CString(UTF8::Instance()); }

void IRZString::CheckBytesRequest(RZRange range, const IRZEncoding* encoding,
                                  const std::uint8_t* destination,
                                  std::int64_t destinationSize) const {
  // The order decides what is raised when several arguments are bad: the range first, then the
  // buffer, then the encoding.
  CheckRange(range, GetLength());
  CheckBuffer(destination, destinationSize);
  CheckNotNull(encoding);
}

std::int64_t IRZString::GetBytes(RZRange range, IRZEncoding* encoding, std::uint8_t substitute,
                                 std::uint8_t* destination, std::int64_t destinationSize,
                                 std::int64_t* bytesWritten) const {
  CheckBytesRequest(range, encoding, destination, destinationSize);
  StringWindow window(*this);
  const std::int64_t end = range.location + range.length;
  std::int64_t index = range.location;
  std::int64_t written = 0;
  while (index < end) {
    std::int64_t count;
    const UniChar* units = window.Read(index, end - index, &count);
    std::int64_t bytes;
    std::int64_t consumed;
    if (destination != nullptr) {
      consumed = encoding->Encode(units, count, substitute, destination + written,
                                  destinationSize - written, &bytes);
    } else {
      // Counting takes the piece as consumed whole, so without a destination the result is the
      // full length of the range.
      bytes = encoding->EncodedLength(units, count, substitute);
      consumed = count;
    }
    written += bytes;
    index += consumed;
    // A piece taken only in part ends the loop; the return value then tells the caller where
    // encoding stopped.
    if (consumed < count) break;
  }
  *bytesWritten = written;
  return index - range.location;
}

bool IRZString::GetCString(char* buffer, std::int64_t size, IRZEncoding* encoding) const {
  // There must be room for the NUL.
  if (size < 1) base::RaiseIllegalArgument("size < 1");
  CheckNotNull(buffer);
  const std::int32_t length = GetLength();
  std::int64_t written;
  const std::int64_t consumed = GetBytes(
      RZRange{0, length}, encoding, 0, reinterpret_cast<std::uint8_t*>(buffer), size - 1, &written);
  // Written after a partial result too, so the buffer holds a terminated prefix when false is
  // returned. At most size - 1 bytes were encoded, which leaves this index inside the buffer.
  buffer[written] = '\0';
  return consumed == length;
}

const char* IRZString::CString(IRZEncoding* encoding) const {
  CheckNotNull(encoding);
  const std::int32_t length = GetLength();
  // Room for the worst case, so that a short count below points to a unit the encoding cannot
  // represent and not to a full buffer.
  const std::int64_t capacity = encoding->MaxBytes(length);
  // Already owned by the pool, so the raise below has nothing to free.
  auto* buffer =
      static_cast<std::uint8_t*>(base::AllocateAutoreleased(capacity + 1, base::Malloc::Shared()));
  std::int64_t written;
  if (GetBytes(RZRange{0, length}, encoding, 0, buffer, capacity, &written) != length) {
    base::RaiseException("IRZString::CString failed");
  }
  buffer[written] = 0;
  return reinterpret_cast<const char*>(buffer);
}

RZRange IRZString::IndexOf(const IRZString* needle, RZRange range) const {
  CheckRange(range, GetLength());
  CheckNotNull(needle);
  const std::int64_t needleLength = needle->GetLength();
  // An empty range finds nothing, not even an empty needle; in a non-empty range an empty needle
  // matches at the start with length 0.
  if (range.length == 0 || needleLength > range.length) return kNotFound;
  StringWindow haystack(*this);
  StringWindow pattern(*needle);
  // The last start still leaves room for the whole needle: for range {2, 5} and 3 units, starts 2,
  // 3 and 4 are tried.
  for (std::int64_t i = 0; i <= range.length - needleLength; ++i) {
    if (StringWindow::Equal(haystack, range.location + i, pattern, 0, needleLength)) {
      return RZRange{range.location + i, needleLength};
    }
  }
  return kNotFound;
}

bool IRZString::HasPrefix(const IRZString* other) const {
  CheckNotNull(other);
  return other->GetLength() <= GetLength() && MatchesAt(*this, 0, *other);
}

bool IRZString::HasSuffix(const IRZString* other) const {
  CheckNotNull(other);
  // Negative when other is the longer string, which the test below turns into false before
  // anything is read.
  const std::int32_t start = GetLength() - other->GetLength();
  return start >= 0 && MatchesAt(*this, start, *other);
}

}  // namespace data
}  // namespace rzfoundation
