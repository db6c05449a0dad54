#include "foundation/data/utf8_encoding.h"

#include <algorithm>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "foundation/data/literal.h"

namespace rzfoundation {
namespace data {

namespace {

constexpr std::uint32_t kReplacementCharacter = 0xFFFD;
constexpr std::uint32_t kMaxCodePoint = 0x10FFFF;

bool IsHighSurrogate(std::uint32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(std::uint32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// Trailing bytes announced by a lead byte; 0x80-0xBF stand for themselves.
int TrailingCount(std::uint8_t lead) {
  if (lead < 0xC0) return 0;
  if (lead < 0xE0) return 1;
  if (lead < 0xF0) return 2;
  if (lead < 0xF8) return 3;
  if (lead < 0xFC) return 4;
  return 5;
}

bool IsContinuation(std::uint8_t byte) { return (byte & 0xC0) == 0x80; }

// What the lead bits and continuation markers add to a sequence of
// 1 + index bytes combined six bits at a time.
constexpr std::uint32_t kSequenceOffsets[4] = {0, 0x3080, 0xE2080, 0x3C82080u};
// The smallest value a sequence of 1 + index bytes may carry; below it the
// form is overlong.
constexpr std::uint32_t kSmallestValues[4] = {0, 0x80, 0x800, 0x10000};
constexpr std::uint32_t kMalformed = UINT32_MAX;

// The value of the sequence at bytes whose trailing bytes are all there, or
// kMalformed. Overlong forms are refused because they would let a character
// a host filters (the slash as C0 AF) pass its filter; the two-byte U+0000
// stays, as modified UTF-8 writes every NUL that way.
std::uint32_t SequenceValue(const std::uint8_t* bytes, int trailing) {
  if (!std::all_of(bytes + 1, bytes + 1 + trailing, IsContinuation)) return kMalformed;
  if (trailing > 3) return kReplacementCharacter;
  std::uint32_t value = bytes[0];
  for (int i = 1; i <= trailing; ++i) value = value * 64 + bytes[i];
  value -= kSequenceOffsets[trailing];
  if (value < kSmallestValues[trailing] && !(trailing == 1 && value == 0)) return kMalformed;
  return value > kMaxCodePoint ? kReplacementCharacter : value;
}

int SequenceLength(std::uint32_t codePoint) {
  if (codePoint < 0x80) return 1;
  if (codePoint < 0x800) return 2;
  if (codePoint < 0x10000) return 3;
  return 4;
}

void WriteSequence(std::uint32_t codePoint, int length, std::uint8_t* out) {
  static constexpr std::uint8_t kLeadMarks[5] = {0, 0x00, 0xC0, 0xE0, 0xF0};
  for (int i = length - 1; i > 0; --i) {
    out[i] = static_cast<std::uint8_t>(0x80 | (codePoint & 0x3F));
    codePoint >>= 6;
  }
  out[0] = static_cast<std::uint8_t>(kLeadMarks[length] | codePoint);
}

// ASCII, the common case, needs none of the sequence arithmetic: these copy
// the ASCII run at the start of the input, up to limit, and return its
// length; a null destination only measures it. Where the processor has
// 16-byte vectors, the run is tested and converted a vector at a time.
std::int64_t NarrowASCIIRun(const UniChar* units, std::int64_t limit, std::uint8_t* destination) {
  std::int64_t run = 0;
#if defined(__SSE2__)
  constexpr std::int64_t kWidth = 8;
  // Converts the vector at start when it is all ASCII.
  auto narrow = [&](std::int64_t start) {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + start));
    const __m128i nonASCII = _mm_and_si128(chunk, _mm_set1_epi16(static_cast<short>(0xFF80)));
    if (_mm_movemask_epi8(_mm_cmpeq_epi16(nonASCII, _mm_setzero_si128())) != 0xFFFF) return false;
    if (destination != nullptr) {
      _mm_storel_epi64(reinterpret_cast<__m128i*>(destination + start),
                       _mm_packus_epi16(chunk, chunk));
    }
    return true;
  };
  while (run + kWidth <= limit && narrow(run)) run += kWidth;
  // The last units, as one vector that overlaps units already converted.
  if (run > 0 && run < limit && run + kWidth > limit && narrow(limit - kWidth)) run = limit;
#endif
  for (; run < limit && units[run] < 0x80; ++run) {
    if (destination != nullptr) destination[run] = static_cast<std::uint8_t>(units[run]);
  }
  return run;
}

std::int64_t WidenASCIIRun(const std::uint8_t* bytes, std::int64_t limit, UniChar* destination) {
  std::int64_t run = 0;
#if defined(__SSE2__)
  constexpr std::int64_t kWidth = 16;
  // Converts the vector at start when it is all ASCII.
  auto widen = [&](std::int64_t start) {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + start));
    if (_mm_movemask_epi8(chunk) != 0) return false;
    if (destination != nullptr) {
      auto* out = reinterpret_cast<__m128i*>(destination + start);
      _mm_storeu_si128(out, _mm_unpacklo_epi8(chunk, _mm_setzero_si128()));
      _mm_storeu_si128(out + 1, _mm_unpackhi_epi8(chunk, _mm_setzero_si128()));
    }
    return true;
  };
  while (run + kWidth <= limit && widen(run)) run += kWidth;
  // The last bytes, as one vector that overlaps bytes already converted.
  if (run > 0 && run < limit && run + kWidth > limit && widen(limit - kWidth)) run = limit;
#endif
  for (; run < limit && bytes[run] < 0x80; ++run) {
    if (destination != nullptr) destination[run] = bytes[run];
  }
  return run;
}

// How many units or bytes an ASCII run may take: all that is left of the
// input, or less when the destination has less room.
std::int64_t RunLimit(std::int64_t left, const void* destination, std::int64_t room) {
  return destination == nullptr ? left : std::min(left, room);
}

}  // namespace

UTF8* UTF8::Instance() { return base::StaticInstance<UTF8>(); }

std::int64_t UTF8::Encode(const UniChar* units, std::int64_t count, std::uint8_t,
                          std::uint8_t* destination, std::int64_t destinationSize,
                          std::int64_t* bytesWritten) const {
  std::int64_t consumed = 0;
  std::int64_t written = 0;
  while (consumed < count) {
    if (units[consumed] < 0x80) {
      const std::int64_t run = NarrowASCIIRun(
          units + consumed, RunLimit(count - consumed, destination, destinationSize - written),
          destination == nullptr ? nullptr : destination + written);
      if (run == 0) break;
      consumed += run;
      written += run;
      continue;
    }
    std::uint32_t codePoint = units[consumed];
    int width = 1;
    if (IsHighSurrogate(codePoint) && consumed + 1 < count && IsLowSurrogate(units[consumed + 1])) {
      codePoint = 0x10000 + ((codePoint - 0xD800) << 10) + (units[consumed + 1] - 0xDC00);
      width = 2;
    }
    const int length = SequenceLength(codePoint);
    if (destination != nullptr) {
      if (length > destinationSize - written) break;
      WriteSequence(codePoint, length, destination + written);
    }
    written += length;
    consumed += width;
  }
  *bytesWritten = written;
  return consumed;
}

std::int64_t UTF8::Decode(const std::uint8_t* bytes, std::int64_t count, UniChar* destination,
                          std::int64_t destinationSize, std::int64_t* unitsWritten) const {
  std::int64_t consumed = 0;
  std::int64_t written = 0;
  while (consumed < count && (destination == nullptr || written < destinationSize)) {
    if (bytes[consumed] < 0x80) {
      const std::int64_t run = WidenASCIIRun(
          bytes + consumed, RunLimit(count - consumed, destination, destinationSize - written),
          destination == nullptr ? nullptr : destination + written);
      consumed += run;
      written += run;
      continue;
    }
    const int trailing = TrailingCount(bytes[consumed]);
    if (count - consumed - 1 < trailing) break;
    const std::uint32_t value = SequenceValue(bytes + consumed, trailing);
    if (value == kMalformed) break;
    if (value <= 0xFFFF) {
      if (destination != nullptr) destination[written] = static_cast<UniChar>(value);
      written += 1;
    } else {
      if (destination != nullptr) {
        if (destinationSize - written < 2) break;
        destination[written] = static_cast<UniChar>(0xD800 + ((value - 0x10000) >> 10));
        destination[written + 1] = static_cast<UniChar>(0xDC00 + ((value - 0x10000) & 0x3FF));
      }
      written += 2;
    }
    consumed += 1 + trailing;
  }
  *unitsWritten = written;
  return consumed;
}

std::int64_t UTF8::MaxBytes(std::int64_t count) const { return 3 * count; }

bool UTF8::IsASCIICompatible() const { return true; }

bool UTF8::IsUnicode() const { return true; }

std::uint32_t UTF8::GetMaxChar() const { return kMaxCodePoint; }

RZLiteral* UTF8::GetName() const { return RZ_LITERAL("UTF-8"); }

}  // namespace data
}  // namespace rzfoundation
