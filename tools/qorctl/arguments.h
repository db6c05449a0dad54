// Arguments: a command's options and operands, read against the options it
// knows. Options are "--name VALUE", "--name=VALUE" or a bare "--flag";
// "--" ends them, so that an operand may start with "--".
#ifndef TOOLS_QORCTL_ARGUMENTS_H_
#define TOOLS_QORCTL_ARGUMENTS_H_

#include <map>
#include <string>
#include <vector>

namespace qorctl {

struct OptionSpec {
  const char* name;  // without the dashes
  bool takesValue;
};

class Arguments {
 public:
  // False, with the reason in *error, for an option not in options, an
  // option without its value, or a flag given a value.
  bool Parse(const std::vector<std::string>& arguments, const std::vector<OptionSpec>& options,
             std::string* error);

  bool Has(const char* name) const { return values_.count(name) != 0; }
  // The option's value, or fallback when it was not given.
  std::string Value(const char* name, const std::string& fallback) const;
  // The option's value as a whole number from minimum on (fallback when it
  // was not given); false with the reason in *error otherwise.
  bool Integer(const char* name, long minimum, long fallback, long* value,
               std::string* error) const;
  // The option's value as a positive number of seconds.
  bool Seconds(const char* name, double fallback, double* value, std::string* error) const;

  const std::vector<std::string>& Operands() const { return operands_; }

 private:
  std::map<std::string, std::string> values_;
  std::vector<std::string> operands_;
};

}  // namespace qorctl

#endif  // TOOLS_QORCTL_ARGUMENTS_H_
