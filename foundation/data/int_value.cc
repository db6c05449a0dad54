/*
 * Wraps a 64-bit integer as a number object. Create serves small values from a table of shared
 * instances and allocates the rest, so identity says nothing dependable about equality.
 */
#include "foundation/data/int_value.h"

#include <charconv>
#include <limits>

#include "foundation/data/string_appender.h"

namespace rzfoundation {
namespace data {

namespace {

constexpr std::int64_t kFirstCached = -1;
constexpr std::int64_t kLastCached = 9;
constexpr int kCachedCount = kLastCached - kFirstCached + 1;

// Built at load; the guard inside Int::Cache serves static initialisers of
// other files that run before this one.
[[maybe_unused]] const Int* const cachedAtLoad = Int::Create(0);

}  // namespace

Int* const* Int::Cache() {
  // A function-local static is initialised once, on the first call, even when threads race for it.
  static Int* const* const cache = [] {
    alignas(Int) static unsigned char storage[kCachedCount][sizeof(Int)];
    static Int* ints[kCachedCount];
    for (int i = 0; i < kCachedCount; ++i) {
      // Slot 0 holds -1 and slot 10 holds 9, matching the index that Create computes.
      ints[i] = new (base::kStaticStorage, storage[i]) Int(kFirstCached + i);
    }
    return ints;
  }();
  return cache;
}

Int* Int::Create(std::int64_t value) {
  if (value >= kFirstCached && value <= kLastCached) return Cache()[value - kFirstCached];
  return new Int(value);
}

Int* Int::CreateAutoreleased(std::int32_t value) { return IRZType::AutoRelease(Create(value)); }

std::uint32_t Int::Hash() const {
  const auto bits = static_cast<std::uint64_t>(value_);
  // Negating as unsigned keeps the smallest value defined: its magnitude 2^63 hashes to 0. Both 5
  // and -5 hash to 5.
  return static_cast<std::uint32_t>(value_ < 0 ? 0 - bits : bits);
}

void Int::Describe(IRZStringAppender& appender) const {
  // digits10 is 18, which gives 21 characters; the longest value, -9223372036854775808, takes 20.
  // No terminator is written, so the length comes from end.ptr.
  char text[std::numeric_limits<std::int64_t>::digits10 + 3];
  const std::to_chars_result end = std::to_chars(text, text + sizeof text, value_);
  appender.AppendASCII(text, end.ptr - text);
}

// 4294967301, which is 2^32 + 5, comes out as 5.
std::int32_t Int::IntValue() const { return static_cast<std::int32_t>(value_); }

std::int64_t Int::LongValue() const { return value_; }

// Magnitudes above 2^53 may be rounded.
double Int::DoubleValue() const { return static_cast<double>(value_); }

bool Int::IsReal() const { return false; }

bool Int::IsLong() const {
  return value_ < std::numeric_limits<std::int32_t>::min() ||
         value_ > std::numeric_limits<std::int32_t>::max();
}

}  // namespace data
}  // namespace rzfoundation
