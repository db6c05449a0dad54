#include "agent/text_digest.h"

#include "foundation/data/format.h"

namespace kwex {
namespace hestal {
namespace agent {

TextDigest& TextDigest::Add(const rzfoundation::data::IRZString* text) {
  for (const char* byte = text->GetUTF8(); *byte != 0; ++byte) {
    AddByte(static_cast<std::uint8_t>(*byte));
  }
  // No UTF-8 text holds a 0xFF byte, so it separates the texts.
  AddByte(0xFF);
  return *this;
}

TextDigest& TextDigest::Add(std::uint64_t number) {
  for (int shift = 0; shift < 64; shift += 8) AddByte(static_cast<std::uint8_t>(number >> shift));
  return *this;
}

rzfoundation::data::IRZString* TextDigest::ToText(const char* prefix) const {
  // In halves: the formatting engine's integers are 32 bits wide.
  return rzfoundation::data::StringWithFormat(
      "%s%08x%08x", prefix, static_cast<unsigned>(value_ >> 32), static_cast<unsigned>(value_));
}

void TextDigest::AddByte(std::uint8_t byte) { value_ = (value_ ^ byte) * kPrime; }

}  // namespace agent
}  // namespace hestal
}  // namespace kwex
