// Descriptions with the addresses of objects blanked out, for comparing the
// texts that name objects made during a test.
#ifndef TESTS_FOUNDATION_NCOMM_DESCRIBED_H_
#define TESTS_FOUNDATION_NCOMM_DESCRIBED_H_

#include <regex>
#include <string>

#include "foundation/data/format.h"

namespace rzfoundation {
namespace ncomm {

// Every address ("0X" and its hexadecimal digits) becomes "0X@".
inline std::string WithoutAddresses(const std::string& text) {
  static const std::regex kAddress("0X[0-9A-F]+");
  return std::regex_replace(text, kAddress, "0X@");
}

inline std::string Described(const IRZType* object) {
  return WithoutAddresses(data::StringWithFormat("%@", object)->GetUTF8());
}

// description as a message about the agent's answer quotes it: on one line,
// with its line breaks and tabs escaped.
inline std::string AsQuoted(const std::string& description) {
  std::string quoted;
  for (const char c : description) {
    if (c == '\r') {
      quoted += "\\r";
    } else if (c == '\n') {
      quoted += "\\n";
    } else if (c == '\t') {
      quoted += "\\t";
    } else {
      quoted += c;
    }
  }
  return quoted;
}

}  // namespace ncomm
}  // namespace rzfoundation

#endif  // TESTS_FOUNDATION_NCOMM_DESCRIBED_H_
