/*
 * Sorts a command's arguments into option values and operands, and converts the values to numbers
 * on request. Parse makes one pass, filling values_ and operands_, and stops at the first error
 * with whatever it has stored so far. It has to run before Value, Integer and Seconds, which look
 * names up in values_ and use the fallback when nothing is found.
 */
#include "tools/qorctl/arguments.h"

#include <cerrno>
#include <cstdlib>

namespace qorctl {
namespace {

// The result points into options, so it is valid only as long as that vector is unchanged.
const OptionSpec* Find(const std::vector<OptionSpec>& options, const std::string& name) {
  for (const OptionSpec& option : options) {
    if (name == option.name) return &option;
  }
  return nullptr;
}

}  // namespace

bool Arguments::Parse(const std::vector<std::string>& arguments,
                      const std::vector<OptionSpec>& options, std::string* error) {
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (argument == "--") {
      operands_.insert(operands_.end(), arguments.begin() + i + 1, arguments.end());
      break;
    }
    // A lone "-" or a short form such as "-x" is an operand too.
    if (argument.size() <= 2 || argument.compare(0, 2, "--") != 0) {
      operands_.push_back(argument);
      continue;
    }
    const std::size_t equals = argument.find('=');
    // For "--limit=5" the sign is at index 7, so the name is the 5 characters from index 2.
    const std::string name =
        argument.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
    const OptionSpec* option = Find(options, name);
    if (option == nullptr) {
      *error = "unknown option --" + name;
      return false;
    }
    if (!option->takesValue) {
      if (equals != std::string::npos) {
        *error = "--" + name + " takes no value";
        return false;
      }
      values_[name] = "";
    } else if (equals != std::string::npos) {
      // Only the first "=" splits, so the value may contain more of them.
      values_[name] = argument.substr(equals + 1);
    } else if (i + 1 < arguments.size()) {
      // The next argument is taken as it is, even if it starts with "--". A repeated option
      // overwrites its earlier value.
      values_[name] = arguments[++i];
    } else {
      *error = "--" + name + " needs a value";
      return false;
    }
  }
  return true;
}

std::string Arguments::Value(const char* name, const std::string& fallback) const {
  auto found = values_.find(name);
  return found == values_.end() ? fallback : found->second;
}

namespace {

// The number at the start of text, which must take all of it; parse is
// strtol or strtod without their extra argument.
template <class Number, class Parse>
bool ParseWhole(const std::string& text, Parse parse, Number* value) {
  char* end = nullptr;
  errno = 0;
  *value = parse(text.c_str(), &end);
  // Empty text needs its own test, because end would then point at the terminator as if all had
  // been read. errno reveals overflow.
  return !text.empty() && *end == 0 && errno == 0;
}

}  // namespace

bool Arguments::Integer(const char* name, long minimum, long fallback, long* value,
                        std::string* error) const {
  auto found = values_.find(name);
  *value = fallback;
  if (found == values_.end()) return true;
  const auto parse = [](const char* text, char** end) { return std::strtol(text, end, 10); };
  if (ParseWhole(found->second, parse, value) && *value >= minimum) return true;
  *error = "--" + std::string(name) + " needs a whole number from " + std::to_string(minimum) +
           " on, not \"" + found->second + "\"";
  return false;
}

bool Arguments::Seconds(const char* name, double fallback, double* value,
                        std::string* error) const {
  auto found = values_.find(name);
  *value = fallback;
  if (found == values_.end()) return true;
  const auto parse = [](const char* text, char** end) { return std::strtod(text, end); };
  // The comparisons also reject "nan" and "inf", which strtod accepts.
  if (ParseWhole(found->second, parse, value) && *value > 0 && *value <= 1e6) return true;
  *error = "--" + std::string(name) + " needs a number of seconds above 0, not \"" + found->second +
           "\"";
  return false;
}

}  // namespace qorctl
