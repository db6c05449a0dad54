// Record: one result of a command, written as "name: value" lines that a
// person reads, or as one JSON object on a line of its own.
#ifndef TOOLS_QORCTL_RECORD_H_
#define TOOLS_QORCTL_RECORD_H_

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace qorctl {

class Record {
 public:
  // A null value is an absent one: "(none)" in lines, null in JSON.
  Record& Text(const char* name, const char* value);
  Record& Text(const char* name, const std::string& value) { return Text(name, value.c_str()); }
  Record& Number(const char* name, std::int64_t value);

  // Each line starts with indent; JSON ignores it.
  void Write(std::FILE* out, bool json, const char* indent = "") const;

 private:
  struct Field {
    std::string name;
    enum { kText, kNumber, kNull } kind;
    std::string text;
    std::int64_t number;
  };

  std::vector<Field> fields_;
};

}  // namespace qorctl

#endif  // TOOLS_QORCTL_RECORD_H_
