// Secrets for the identity calls, which never come from the command line
// (where other users and the shell's history see them) and are never
// printed.
#ifndef TOOLS_QORCTL_SECRET_INPUT_H_
#define TOOLS_QORCTL_SECRET_INPUT_H_

#include <string>

namespace qorctl {

// The value of the variable named variable when it is defined, else the
// first line of standard input without its line end; false when standard
// input ends before any character.
bool ReadSecret(const char* variable, std::string* secret);

// Overwrites the text before it is freed.
void Erase(std::string* secret);

}  // namespace qorctl

#endif  // TOOLS_QORCTL_SECRET_INPUT_H_
