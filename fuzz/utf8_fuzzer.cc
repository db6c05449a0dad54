// The UTF-8 decoder on any bytes and the encoder on any UTF-16 units: no
// access outside the buffers they are given, counting agrees with
// converting, a smaller destination gives a prefix, and text comes back
// unchanged: valid UTF-8 byte for byte, any units unit for unit.
#include <algorithm>
#include <cstring>
#include <vector>

#include "foundation/base/autorelease_pool.h"
#include "foundation/base/exception.h"
#include "foundation/base/ref.h"
#include "foundation/data/string.h"
#include "foundation/data/string_factory.h"
#include "foundation/data/utf8_encoding.h"
#include "fuzz/fuzz_target.h"

namespace rzfoundation {
namespace fuzz {
namespace {

using Units = std::vector<UniChar>;
using Bytes = std::vector<std::uint8_t>;

const data::UTF8* Utf8() { return data::UTF8::Instance(); }

// Strict UTF-8: shortest forms only, no surrogates, nothing beyond U+10FFFF.
bool IsValidUtf8(const std::uint8_t* bytes, std::size_t size) {
  for (std::size_t i = 0; i < size;) {
    const std::uint8_t lead = bytes[i];
    std::size_t trailing;
    std::uint32_t codePoint;
    if (lead < 0x80) {
      ++i;
      continue;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      trailing = 1;
      codePoint = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      trailing = 2;
      codePoint = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      trailing = 3;
      codePoint = lead & 0x07;
    } else {
      return false;
    }
    if (size - i <= trailing) return false;
    for (std::size_t k = 1; k <= trailing; ++k) {
      if ((bytes[i + k] & 0xC0) != 0x80) return false;
      codePoint = codePoint << 6 | (bytes[i + k] & 0x3F);
    }
    static constexpr std::uint32_t kSmallest[4] = {0, 0x80, 0x800, 0x10000};
    if (codePoint < kSmallest[trailing] || codePoint > 0x10FFFF) return false;
    if (codePoint >= 0xD800 && codePoint <= 0xDFFF) return false;
    i += 1 + trailing;
  }
  return true;
}

// Whether the decoder must refuse the sequence at the start of bytes: a
// lead byte cut short by the end, followed by a byte that does not continue
// it, or a longer form than its value needs (the two-byte NUL aside).
bool IsRefused(const std::uint8_t* bytes, std::size_t size) {
  const std::uint8_t lead = bytes[0];
  if (lead < 0xC0) return false;
  const std::size_t trailing = lead < 0xE0   ? 1
                               : lead < 0xF0 ? 2
                               : lead < 0xF8 ? 3
                               : lead < 0xFC ? 4
                                             : 5;
  if (size - 1 < trailing) return true;
  std::uint32_t codePoint = lead & (0x7F >> trailing);
  for (std::size_t k = 1; k <= trailing; ++k) {
    if ((bytes[k] & 0xC0) != 0x80) return true;
    codePoint = codePoint << 6 | (bytes[k] & 0x3F);
  }
  static constexpr std::uint32_t kSmallest[4] = {0, 0x80, 0x800, 0x10000};
  const bool twoByteNul = trailing == 1 && codePoint == 0;
  return trailing <= 3 && codePoint < kSmallest[trailing] && !twoByteNul;
}

Units Decode(const std::uint8_t* bytes, std::size_t size, std::int64_t* consumed) {
  const auto count = static_cast<std::int64_t>(size);
  std::int64_t counted = 0;
  const std::int64_t countedConsumed = Utf8()->Decode(bytes, count, nullptr, 0, &counted);
  Require(counted == Utf8()->DecodedLength(bytes, count), "DecodedLength counts as Decode does");
  // Exactly the room counted, so that ASan sees a unit written beyond it.
  Units units(static_cast<std::size_t>(counted));
  std::int64_t written = 0;
  *consumed = Utf8()->Decode(bytes, count, units.data(), counted, &written);
  Require(*consumed == countedConsumed && written == counted, "decoding counts what it converts");
  Require(*consumed == count ||
              (*consumed < count &&
               IsRefused(bytes + *consumed, size - static_cast<std::size_t>(*consumed))),
          "the decoder stops only at a refused sequence");
  return units;
}

Bytes Encode(const Units& units) {
  const auto count = static_cast<std::int64_t>(units.size());
  std::int64_t counted = 0;
  Require(Utf8()->Encode(units.data(), count, '?', nullptr, 0, &counted) == count,
          "counting encodes every unit");
  Require(counted == Utf8()->EncodedLength(units.data(), count, '?'),
          "EncodedLength counts as Encode does");
  Require(counted <= Utf8()->MaxBytes(count), "MaxBytes bounds the encoding");
  Bytes bytes(static_cast<std::size_t>(counted));
  std::int64_t written = 0;
  Require(Utf8()->Encode(units.data(), count, '?', bytes.data(), counted, &written) == count &&
              written == counted,
          "encoding converts what it counts");
  return bytes;
}

// A destination too small for the whole gives a prefix of the whole.
void CheckCutDecoding(const std::uint8_t* bytes, std::size_t size, const Units& whole) {
  const std::int64_t room = static_cast<std::int64_t>(whole.size()) / 2;
  // No room at all would need a null destination, which only counts.
  if (room == 0) return;
  Units units(static_cast<std::size_t>(room));
  std::int64_t written = 0;
  Utf8()->Decode(bytes, static_cast<std::int64_t>(size), units.data(), room, &written);
  Require(written <= room && std::equal(units.begin(), units.begin() + written, whole.begin()),
          "a small destination holds a prefix of the decoding");
}

void CheckCutEncoding(const Units& units, const Bytes& whole) {
  const std::int64_t room = static_cast<std::int64_t>(whole.size()) / 2;
  if (room == 0) return;
  Bytes bytes(static_cast<std::size_t>(room));
  std::int64_t written = 0;
  const std::int64_t consumed = Utf8()->Encode(
      units.data(), static_cast<std::int64_t>(units.size()), '?', bytes.data(), room, &written);
  Require(written <= room && std::equal(bytes.begin(), bytes.begin() + written, whole.begin()),
          "a small destination holds a prefix of the encoding");
  std::int64_t prefix = 0;
  Utf8()->Encode(units.data(), consumed, '?', nullptr, 0, &prefix);
  Require(prefix == written, "the units consumed encode to the bytes written");
}

void CheckUnitsRoundTrip(const Units& units) {
  const Bytes bytes = Encode(units);
  CheckCutEncoding(units, bytes);
  std::int64_t consumed = 0;
  Require(Decode(bytes.data(), bytes.size(), &consumed) == units &&
              consumed == static_cast<std::int64_t>(bytes.size()),
          "any units come back from their encoding");
}

// The same text through the string layer.
void CheckString(const std::uint8_t* bytes, std::int64_t count, const Units& units) {
  RZRef<data::IRZString> string(data::CreateStringWithBytes(bytes, count, data::UTF8::Instance()));
  Require(string->GetLength() == static_cast<std::int64_t>(units.size()) &&
              std::equal(units.begin(), units.end(), string->GetUTF16()),
          "a string holds the units its bytes decode to");
  const auto* text = reinterpret_cast<const std::uint8_t*>(string->GetUTF8());
  const std::size_t length = std::strlen(reinterpret_cast<const char*>(text));
  const Bytes encoded = Encode(units);
  Require(length <= encoded.size() && std::equal(encoded.begin(), encoded.begin() + length, text),
          "a string's UTF-8 is the encoding of its units");
}

void Check(const std::uint8_t* data, std::size_t size) {
  std::int64_t consumed = 0;
  const Units units = Decode(data, size, &consumed);
  CheckCutDecoding(data, size, units);
  CheckUnitsRoundTrip(units);
  CheckString(data, consumed, units);
  if (IsValidUtf8(data, size)) {
    Require(
        consumed == static_cast<std::int64_t>(size) && Encode(units) == Bytes(data, data + size),
        "valid UTF-8 comes back byte for byte");
  }
  // The same bytes as UTF-16 units, lone surrogates and all.
  Units raw(size / sizeof(UniChar));
  if (!raw.empty()) std::memcpy(raw.data(), data, raw.size() * sizeof(UniChar));
  CheckUnitsRoundTrip(raw);
}

}  // namespace
}  // namespace fuzz
}  // namespace rzfoundation

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  rzfoundation::base::AutoReleaseScope pool;
  rzfoundation::fuzz::Check(data, size);
  return 0;
}
