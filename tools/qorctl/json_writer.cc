/*
 * Writes JSON to a stream token by token, holding no document in memory. Values and keys pass
 * BeforeValue, which decides on a comma from afterKey_ and the innermost entry of hasMember_; Emit
 * then writes the bytes. Begin and End calls must pair up, since an End pops the entry its Begin
 * pushed. Strings go through a scanner that splits them into well-formed UTF-8 sequences and stray
 * bytes.
 */
#include "tools/qorctl/json_writer.h"

#include <cmath>
#include <cstdlib>

namespace qorctl {

namespace {

constexpr char kReplacement[] = "\xEF\xBF\xBD";

// The length of the well-formed UTF-8 sequence at the start of bytes, or 0.
// Overlong forms, surrogates and code points above U+10FFFF are not
// well-formed.
std::size_t SequenceLength(std::string_view bytes) {
  // Reads bytes[0] unchecked, so bytes must not be empty; both callers test that first.
  const unsigned char lead = static_cast<unsigned char>(bytes[0]);
  std::size_t length;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead < 0x80) {
    return 1;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    // The second byte alone rules out the bad forms: E0 80 80 is overlong and fails as 80 < A0, ED
    // A0 80 is a surrogate and fails as A0 > 9F.
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (bytes.size() < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    const unsigned char next = static_cast<unsigned char>(bytes[i]);
    if (next < low || next > high) return 0;
    low = 0x80;
    high = 0xBF;
  }
  return length;
}

void AppendEscape(unsigned char c, std::string* out) {
  switch (c) {
    case '"':
      out->append("\\\"");
      return;
    case '\\':
      out->append("\\\\");
      return;
    case '\b':
      out->append("\\b");
      return;
    case '\f':
      out->append("\\f");
      return;
    case '\n':
      out->append("\\n");
      return;
    case '\r':
      out->append("\\r");
      return;
    case '\t':
      out->append("\\t");
      return;
  }
  static const char kHex[] = "0123456789abcdef";
  out->append("\\u00");
  out->push_back(kHex[c >> 4]);
  out->push_back(kHex[c & 0xF]);
}

}  // namespace

std::size_t WellFormedUtf8Length(std::string_view text) {
  std::size_t length = 0;
  while (length < text.size()) {
    const std::size_t sequence = SequenceLength(text.substr(length));
    if (sequence == 0) break;
    length += sequence;
  }
  return length;
}

void AppendJsonString(std::string_view text, std::string* out) {
  out->push_back('"');
  while (!text.empty()) {
    const std::size_t length = SequenceLength(text);
    if (length == 0) {
      // Only one byte is dropped, so that scanning resumes at the next: E2 82 41 gives two U+FFFD
      // and then "A".
      out->append(kReplacement);
      text.remove_prefix(1);
      continue;
    }
    const unsigned char c = static_cast<unsigned char>(text[0]);
    if (length == 1 && (c < 0x20 || c == '"' || c == '\\' || c == 0x7F)) {
      AppendEscape(c, out);
    } else {
      out->append(text.substr(0, length));
    }
    text.remove_prefix(length);
  }
  out->push_back('"');
}

std::string ShortestDoubleText(double value) {
  char text[32];
  // 17 significant digits bring back any finite double, so an exact text is found there at the
  // latest. 1.5 fails at precision 1 ("2") and stops at 2. NaN equals nothing and runs through,
  // leaving "nan".
  for (int precision = 1; precision <= 17; ++precision) {
    std::snprintf(text, sizeof(text), "%.*g", precision, value);
    if (std::strtod(text, nullptr) == value) break;
  }
  return text;
}

JsonWriter::JsonWriter(std::FILE* out) : out_(out) {}

JsonWriter& JsonWriter::BeginObject() {
  BeforeValue();
  Emit("{");
  // Pushed after BeforeValue, which has to mark the member in the enclosing container, not in this
  // one.
  hasMember_.push_back(false);
  return *this;
}

JsonWriter& JsonWriter::EndObject() {
  hasMember_.pop_back();
  Emit("}");
  return *this;
}

JsonWriter& JsonWriter::BeginArray() {
  BeforeValue();
  Emit("[");
  hasMember_.push_back(false);
  return *this;
}

JsonWriter& JsonWriter::EndArray() {
  hasMember_.pop_back();
  Emit("]");
  return *this;
}

JsonWriter& JsonWriter::Key(std::string_view name) {
  BeforeValue();
  std::string text;
  AppendJsonString(name, &text);
  text.push_back(':');
  Emit(text);
  afterKey_ = true;
  return *this;
}

JsonWriter& JsonWriter::String(std::string_view text) {
  BeforeValue();
  std::string quoted;
  AppendJsonString(text, &quoted);
  Emit(quoted);
  return *this;
}

JsonWriter& JsonWriter::Int(std::int64_t value) {
  BeforeValue();
  Emit(std::to_string(value));
  return *this;
}

JsonWriter& JsonWriter::Double(double value) {
  // Tested ahead of BeforeValue, as Null calls it itself; a second call would add a stray comma.
  if (!std::isfinite(value)) return Null();
  BeforeValue();
  Emit(ShortestDoubleText(value));
  return *this;
}

JsonWriter& JsonWriter::Bool(bool value) {
  BeforeValue();
  Emit(value ? "true" : "false");
  return *this;
}

JsonWriter& JsonWriter::Null() {
  BeforeValue();
  Emit("null");
  return *this;
}

void JsonWriter::Finish() {
  Emit("\n");
  std::fflush(out_);
}

// A key takes the comma and the value after it takes none: for {"a":1,"b":2}, Key("b") finds
// hasMember_.back() true and emits ",", then Int(2) only clears afterKey_.
void JsonWriter::BeforeValue() {
  if (afterKey_) {
    afterKey_ = false;
    return;
  }
  if (hasMember_.empty()) return;
  if (hasMember_.back()) Emit(",");
  hasMember_.back() = true;
}

void JsonWriter::Emit(std::string_view text) { std::fwrite(text.data(), 1, text.size(), out_); }

}  // namespace qorctl
