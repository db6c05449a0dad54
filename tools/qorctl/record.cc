/*
 * Collects named values in the order they are added and writes them as lines or as one JSON
 * object. Text and Number return the record so that calls can be chained, and Write leaves it
 * unchanged. Equal names are not merged: a name added twice appears twice.
 */
#include "tools/qorctl/record.h"

#include <cinttypes>

#include "tools/qorctl/json_writer.h"

namespace qorctl {

Record& Record::Text(const char* name, const char* value) {
  if (value == nullptr) {
    // A kind of its own, so that the output can tell an absent value from an empty text.
    fields_.push_back({name, Field::kNull, "", 0});
  } else {
    // Copies the text, so the caller may free its buffer right after, as InvokeLater does with the
    // token.
    fields_.push_back({name, Field::kText, value, 0});
  }
  return *this;
}

Record& Record::Number(const char* name, std::int64_t value) {
  fields_.push_back({name, Field::kNumber, "", value});
  return *this;
}

void Record::Write(std::FILE* out, bool json, const char* indent) const {
  if (!json) {
    for (const Field& field : fields_) {
      std::fprintf(out, "%s%s: ", indent, field.name.c_str());
      switch (field.kind) {
        case Field::kText:
          std::fprintf(out, "%s\n", field.text.c_str());
          break;
        case Field::kNumber:
          std::fprintf(out, "%" PRId64 "\n", field.number);
          break;
        case Field::kNull:
          std::fprintf(out, "(none)\n");
          break;
      }
    }
    std::fflush(out);
    return;
  }
  JsonWriter writer(out);
  writer.BeginObject();
  for (const Field& field : fields_) {
    writer.Key(field.name);
    switch (field.kind) {
      case Field::kText:
        writer.String(field.text);
        break;
      case Field::kNumber:
        writer.Int(field.number);
        break;
      case Field::kNull:
        writer.Null();
        break;
    }
  }
  writer.EndObject();
  writer.Finish();
}

}  // namespace qorctl
