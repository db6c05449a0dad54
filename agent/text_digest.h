// TextDigest: a 64-bit FNV-1a digest of texts, in their UTF-8 form, for
// values that must follow from their inputs (an update's etag) or be hard to
// guess at a glance (a sample access token). It is no cryptographic hash.
#ifndef AGENT_TEXT_DIGEST_H_
#define AGENT_TEXT_DIGEST_H_

#include <cstdint>

#include "foundation/data/string.h"

namespace kwex {
namespace hestal {
namespace agent {

class TextDigest {
 public:
  TextDigest() : value_(kOffsetBasis) {}

  // Texts added one after another do not run together: "ab", "c" and "a",
  // "bc" give different digests.
  TextDigest& Add(const rzfoundation::data::IRZString* text);
  TextDigest& Add(std::uint64_t number);
  // prefix followed by the digest's 16 hexadecimal digits, autoreleased.
  rzfoundation::data::IRZString* ToText(const char* prefix) const;

 private:
  static constexpr std::uint64_t kOffsetBasis = 0xCBF29CE484222325u;
  static constexpr std::uint64_t kPrime = 0x100000001B3u;

  void AddByte(std::uint8_t byte);

  std::uint64_t value_;
};

}  // namespace agent
}  // namespace hestal
}  // namespace kwex

#endif  // AGENT_TEXT_DIGEST_H_
