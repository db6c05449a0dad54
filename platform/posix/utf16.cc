/*
 * Converts between UTF-16 and UTF-8 one code point at a time. ToUtf8 joins surrogate pairs and
 * feeds AppendUtf8, while ToUtf16 lets DecodeUtf8 advance the index and feeds AppendUtf16. The
 * overloads without a length stop at the first NUL; the others convert a NUL inside the range like
 * any character. Output is cleared first and may be left partial when memory runs out.
 */
#include "platform/posix/utf16.h"

#include <string.h>

#include <new>

namespace platform {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool IsHighSurrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

void AppendUtf8(char32_t code, std::string* out) {
  if (code < 0x80) {
    out->push_back(static_cast<char>(code));
  } else if (code < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (code >> 6)));
    out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else if (code < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | (code >> 12)));
    out->push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else {
    // U+1F600 becomes F0 9F 98 80.
    out->push_back(static_cast<char>(0xF0 | (code >> 18)));
    out->push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
  }
}

void AppendUtf16(char32_t code, Utf16String* out) {
  if (code < 0x10000) {
    out->push_back(static_cast<WCHAR>(code));
  } else {
    // U+1F600 leaves 0xF600, whose upper and lower ten bits give D83D DE00.
    code -= 0x10000;
    out->push_back(static_cast<WCHAR>(0xD800 | (code >> 10)));
    out->push_back(static_cast<WCHAR>(0xDC00 | (code & 0x3FF)));
  }
}

// The code point of the UTF-8 sequence at `text[*i]`, moving `*i` past it;
// a bad sequence yields U+FFFD for its first byte only.
char32_t DecodeUtf8(const unsigned char* text, size_t length, size_t* i) {
  unsigned char lead = text[(*i)++];
  if (lead < 0x80) return lead;
  int trail;
  char32_t code;
  char32_t minimum;
  if (lead >= 0xC2 && lead <= 0xDF) {
    trail = 1, code = lead & 0x1F, minimum = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    trail = 2, code = lead & 0x0F, minimum = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    trail = 3, code = lead & 0x07, minimum = 0x10000;
  } else {
    // Stray trail bytes, C0 and C1 (overlong forms only) and leads above F4 end here.
    return kReplacement;
  }
  // `*i` stays just after the lead until the sequence proves good: E2 82 41 yields U+FFFD twice,
  // then "A".
  size_t next = *i;
  for (int k = 0; k < trail; ++k, ++next) {
    if (next >= length || (text[next] & 0xC0) != 0x80) return kReplacement;
    code = (code << 6) | (text[next] & 0x3F);
  }
  // `minimum` rejects overlong forms: E0 80 80 decodes to 0, below 0x800.
  if (code < minimum || code > 0x10FFFF || IsHighSurrogate(code) || IsLowSurrogate(code)) {
    return kReplacement;
  }
  *i = next;
  return code;
}

}  // namespace

size_t Utf16Length(const WCHAR* text) {
  size_t length = 0;
  while (text[length] != 0) ++length;
  return length;
}

bool ToUtf8(const WCHAR* text, size_t length, std::string* out) {
  try {
    out->clear();
    // Only a first guess, since one unit can need three bytes; later growth may also throw.
    out->reserve(length);
    for (size_t i = 0; i < length; ++i) {
      char32_t unit = text[i];
      if (IsHighSurrogate(unit) && i + 1 < length && IsLowSurrogate(text[i + 1])) {
        // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600; `++i` consumes the low half.
        unit = 0x10000 + ((unit - 0xD800) << 10) + (text[++i] - 0xDC00);
      } else if (IsHighSurrogate(unit) || IsLowSurrogate(unit)) {
        unit = kReplacement;
      }
      AppendUtf8(unit, out);
    }
    return true;
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return false;
  }
}

bool ToUtf8(const WCHAR* text, std::string* out) { return ToUtf8(text, Utf16Length(text), out); }

bool ToUtf16(const char* text, size_t length, Utf16String* out) {
  try {
    out->clear();
    // Always enough, as no sequence yields more units than it has bytes.
    out->reserve(length);
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    for (size_t i = 0; i < length;) AppendUtf16(DecodeUtf8(bytes, length, &i), out);
    return true;
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return false;
  }
}

bool ToUtf16(const char* text, Utf16String* out) { return ToUtf16(text, strlen(text), out); }

}  // namespace platform
