// The check the secret tests rely on: a marker is found in every encoding
// of a longer text around it, and a text that only nearly holds it passes.
#include "support/marker_forms.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <string>

namespace {

namespace f = test_agent::marker_forms;
using test_agent::MarkerFormIn;

// The space, slash and plus are characters that percent and form encoding treat specially, and
// letters such as n (6E) make upper and lower hex differ.
const std::string kMarker = "canary secret/42+7";
// The same but for one character.
const std::string kNearMiss = "canary sekret/42+7";

// Padded standard base64, written apart from the helper's.
std::string Base64(const std::string& bytes) {
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    unsigned group = static_cast<unsigned char>(bytes[i]) << 16;
    // Where char is signed, a byte of 0x80 or more would sign-extend without the cast, and the OR
    // would overwrite the byte already in the group.
    if (i + 1 < bytes.size()) group |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    if (i + 2 < bytes.size()) group |= static_cast<unsigned char>(bytes[i + 2]);
    // A last group of count bytes gives count + 1 digits and is padded to four: one byte gives two
    // digits and ==, two give three and =. Empty input gives an empty string.
    const std::size_t count = bytes.size() - i < 3 ? bytes.size() - i : 3;
    for (std::size_t k = 0; k < 4; ++k) {
      out += k <= count ? f::kBase64[(group >> (18 - 6 * k)) & 0x3F] : '=';
    }
  }
  return out;
}

// The = padding stays as it is.
std::string UrlSafe(std::string base64) {
  for (char& c : base64) c = c == '+' ? '-' : c == '/' ? '_' : c;
  return base64;
}

// encode gets the marker together with its surroundings, because the base64 digits of the marker
// depend on where it starts within a three-byte group.
struct Encoding {
  const char* name;
  std::function<std::string(const std::string&)> encode;
};

const Encoding kEncodings[] = {
    {"raw", [](const std::string& s) { return s; }},
    {"hex", [](const std::string& s) { return f::Hex(s, f::kLowerDigits); }},
    {"HEX", [](const std::string& s) { return f::Hex(s, f::kUpperDigits); }},
    {"base64", [](const std::string& s) { return Base64(s); }},
    {"base64url", [](const std::string& s) { return UrlSafe(Base64(s)); }},
    {"percent", [](const std::string& s) { return f::Percent(s, f::kUpperDigits, false, false); }},
    {"percent, lower",
     [](const std::string& s) { return f::Percent(s, f::kLowerDigits, false, false); }},
    {"form", [](const std::string& s) { return f::Percent(s, f::kUpperDigits, false, true); }},
    {"percent, every byte",
     [](const std::string& s) { return f::Percent(s, f::kUpperDigits, true, false); }},
    {"UTF-16LE", [](const std::string& s) { return f::Utf16Bytes(s, true); }},
    {"UTF-16BE", [](const std::string& s) { return f::Utf16Bytes(s, false); }},
    {"UTF-16 escapes", [](const std::string& s) { return f::Utf16Escapes(s); }},
    {"UTF-16LE hex",
     [](const std::string& s) { return f::Hex(f::Utf16Bytes(s, true), f::kLowerDigits); }},
    {"base64 of UTF-16LE", [](const std::string& s) { return Base64(f::Utf16Bytes(s, true)); }},
    {"base64url of UTF-16LE",
     [](const std::string& s) { return UrlSafe(Base64(f::Utf16Bytes(s, true))); }},
};

TEST(MarkerFormsTest, FindsTheMarkerInEveryEncodingOfALongerTextAtAnyOffset) {
  // Four of the encodings build on Base64, so it is checked first: 16, 17 and 18 bytes pin two,
  // one and no padding characters.
  EXPECT_EQ(Base64("any carnal pleas"), "YW55IGNhcm5hbCBwbGVhcw==");
  EXPECT_EQ(Base64("any carnal pleasu"), "YW55IGNhcm5hbCBwbGVhc3U=");
  EXPECT_EQ(Base64("any carnal pleasur"), "YW55IGNhcm5hbCBwbGVhc3Vy");
  for (const Encoding& encoding : kEncodings) {
    // Offsets 0 to 2 already give each start within a base64 group. In UTF-16 a letter takes two
    // bytes, so the starts are 0, 2 and 4, which again leave the remainders 0, 2 and 1.
    for (std::size_t offset = 0; offset < 6; ++offset) {
      // The text after can share the marker's last base64 digits. At offset 1 the marker ends at
      // byte 19, one byte into a group: nothing after it gives ==, while yz fills the group.
      for (const char* after : {"", "x", "yz", " tail of the line"}) {
        SCOPED_TRACE(std::string(encoding.name) + " at " + std::to_string(offset) + " before \"" +
                     after + "\"");
        const std::string around = std::string("prefix").substr(0, offset);
        const std::string line = "ERROR " + encoding.encode(around + kMarker + after) + "\r\n";
        // Any form name passes here, as an empty result means not found; the next test pins some
        // of the names.
        EXPECT_NE(MarkerFormIn(line, kMarker), "");
        EXPECT_EQ(MarkerFormIn(encoding.encode(around + kNearMiss + after), kMarker), "");
      }
    }
  }
}

TEST(MarkerFormsTest, NamesTheFormFound) {
  EXPECT_EQ(MarkerFormIn("a " + kMarker, kMarker), "raw");
  EXPECT_EQ(MarkerFormIn(f::Hex(kMarker, f::kUpperDigits), kMarker), "HEX");
  EXPECT_EQ(MarkerFormIn(f::Utf16Bytes(kMarker, false), kMarker), "UTF-16BE");
  EXPECT_EQ(MarkerFormIn("nothing here", kMarker), "");
}

}  // namespace
