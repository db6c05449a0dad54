// Whether a text holds a marker in any form a leak could give it: as it is,
// as hexadecimal, base64 (standard or URL-safe, at any offset in a longer
// encoded run), percent-encoded, or as UTF-16 code units, whose bytes or
// encodings a log could show as well.
#ifndef TESTS_SUPPORT_MARKER_FORMS_H_
#define TESTS_SUPPORT_MARKER_FORMS_H_

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace test_agent {

namespace marker_forms {

inline std::string Hex(const std::string& bytes, const char* digits) {
  std::string hex;
  for (unsigned char byte : bytes) {
    hex += digits[byte >> 4];
    hex += digits[byte & 0xF];
  }
  return hex;
}

// The characters of the base64 of bytes that lie wholly inside them when
// they start offset bytes into the encoded run: the part every encoding of
// a longer run with bytes at that offset (modulo 3) contains.
inline std::string Base64Core(const std::string& bytes, std::size_t offset, const char* alphabet) {
  const std::string padded = std::string(offset, '\0') + bytes;
  std::string core;
  const std::size_t firstBit = offset * 8;
  const std::size_t endBit = padded.size() * 8;
  for (std::size_t bit = 0; bit + 6 <= endBit; bit += 6) {
    if (bit < firstBit) continue;
    unsigned value = 0;
    for (std::size_t b = bit; b < bit + 6; ++b) {
      value = value << 1 | ((static_cast<unsigned char>(padded[b / 8]) >> (7 - b % 8)) & 1);
    }
    core += alphabet[value];
  }
  return core;
}

inline bool Unreserved(unsigned char byte) {
  return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
         (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_' || byte == '~';
}

// Percent-encoding of bytes: every byte, or only those a URL must encode
// (with a blank as "+" in form encoding when plus is set).
inline std::string Percent(const std::string& bytes, const char* digits, bool everyByte,
                           bool plus) {
  std::string encoded;
  for (unsigned char byte : bytes) {
    if (plus && byte == ' ') {
      encoded += '+';
    } else if (!everyByte && Unreserved(byte)) {
      encoded += static_cast<char>(byte);
    } else {
      encoded += '%';
      encoded += digits[byte >> 4];
      encoded += digits[byte & 0xF];
    }
  }
  return encoded;
}

// The UTF-16 code units of an ASCII marker as bytes, little- or big-endian.
inline std::string Utf16Bytes(const std::string& ascii, bool littleEndian) {
  std::string bytes;
  for (char c : ascii) {
    bytes += littleEndian ? c : '\0';
    bytes += littleEndian ? '\0' : c;
  }
  return bytes;
}

// "\u0063\u0061...": the units as escapes.
inline std::string Utf16Escapes(const std::string& ascii) {
  std::string escaped;
  for (unsigned char c : ascii)
    escaped += "\\u00" + Hex(std::string(1, static_cast<char>(c)), "0123456789abcdef");
  return escaped;
}

constexpr char kLowerDigits[] = "0123456789abcdef";
constexpr char kUpperDigits[] = "0123456789ABCDEF";
constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char kBase64Url[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

}  // namespace marker_forms

// Each form of marker, named. The marker is ASCII, as the markers of the
// tests are, so that its UTF-8 and its code units agree.
inline std::vector<std::pair<std::string, std::string>> MarkerForms(const std::string& marker) {
  namespace f = marker_forms;
  std::vector<std::pair<std::string, std::string>> forms = {
      {"raw", marker},
      {"hex", f::Hex(marker, f::kLowerDigits)},
      {"HEX", f::Hex(marker, f::kUpperDigits)},
      {"percent-encoded", f::Percent(marker, f::kUpperDigits, false, false)},
      {"percent-encoded, lower case", f::Percent(marker, f::kLowerDigits, false, false)},
      {"form-encoded", f::Percent(marker, f::kUpperDigits, false, true)},
      {"percent-encoded, every byte", f::Percent(marker, f::kUpperDigits, true, false)},
      {"percent-encoded, every byte, lower case", f::Percent(marker, f::kLowerDigits, true, false)},
      {"UTF-16LE", f::Utf16Bytes(marker, true)},
      {"UTF-16BE", f::Utf16Bytes(marker, false)},
      {"UTF-16 escapes", f::Utf16Escapes(marker)},
      {"UTF-16LE hex", f::Hex(f::Utf16Bytes(marker, true), f::kLowerDigits)},
      {"UTF-16LE HEX", f::Hex(f::Utf16Bytes(marker, true), f::kUpperDigits)},
  };
  const std::pair<const char*, std::string> sources[] = {
      {"", marker}, {" of UTF-16LE", f::Utf16Bytes(marker, true)}};
  const std::pair<const char*, const char*> alphabets[] = {{"base64", f::kBase64},
                                                           {"base64url", f::kBase64Url}};
  for (const auto& source : sources) {
    for (const auto& alphabet : alphabets) {
      for (std::size_t offset = 0; offset < 3; ++offset) {
        forms.emplace_back(
            std::string(alphabet.first) + source.first + " at offset " + std::to_string(offset),
            f::Base64Core(source.second, offset, alphabet.second));
      }
    }
  }
  return forms;
}

// The name of the first form of marker that text holds, or empty.
inline std::string MarkerFormIn(const std::string& text, const std::string& marker) {
  for (const auto& form : MarkerForms(marker)) {
    if (text.find(form.second) != std::string::npos) return form.first;
  }
  return "";
}

}  // namespace test_agent

#endif  // TESTS_SUPPORT_MARKER_FORMS_H_
