// JsonWriter: JSON text written straight to a stream, one value at a time,
// for the machine-readable output of every command.
#ifndef TOOLS_QORCTL_JSON_WRITER_H_
#define TOOLS_QORCTL_JSON_WRITER_H_

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace qorctl {

// Appends text as a quoted JSON string. text is taken as UTF-8: control
// characters become \u00XX (or their short escapes), and each byte that is
// not part of a well-formed UTF-8 sequence becomes U+FFFD, so the result is
// always valid JSON in UTF-8.
void AppendJsonString(std::string_view text, std::string* out);

// The length of the longest start of text that is well-formed UTF-8.
std::size_t WellFormedUtf8Length(std::string_view text);

// The shortest text that reads back as value ("1.5", "0.1", "1e+100");
// "nan", "inf" or "-inf" for the values JSON cannot spell.
std::string ShortestDoubleText(double value);

// Writes compact JSON to out. Inside an object every value is preceded by
// Key; separators are placed by the writer. Finish ends a top-level value
// with a newline, so a stream of values reads as JSON lines.
class JsonWriter {
 public:
  explicit JsonWriter(std::FILE* out);

  JsonWriter(const JsonWriter&) = delete;
  JsonWriter& operator=(const JsonWriter&) = delete;

  JsonWriter& BeginObject();
  JsonWriter& EndObject();
  JsonWriter& BeginArray();
  JsonWriter& EndArray();
  JsonWriter& Key(std::string_view name);

  JsonWriter& String(std::string_view text);
  JsonWriter& Int(std::int64_t value);
  // NaN and the infinities, which JSON cannot spell, are written as null.
  JsonWriter& Double(double value);
  JsonWriter& Bool(bool value);
  JsonWriter& Null();

  // Writes the newline after a complete top-level value and flushes.
  void Finish();

 private:
  void BeforeValue();
  void Emit(std::string_view text);

  std::FILE* const out_;
  // One entry per open object or array: whether it holds a member yet.
  std::vector<bool> hasMember_;
  bool afterKey_ = false;
};

}  // namespace qorctl

#endif  // TOOLS_QORCTL_JSON_WRITER_H_
