// Secrets for the identity calls, which never come from the command line
// (where other users and the shell's history see them) and are never
// printed.
#ifndef TOOLS_QORCTL_SECRET_INPUT_H_
#define TOOLS_QORCTL_SECRET_INPUT_H_

#include <string>

namespace qorctl {

constexpr char kClientSecretVariable[] = "QORCTL_CLIENT_SECRET";
constexpr char kProxyPasswordVariable[] = "QORCTL_PROXY_PASSWORD";

// Takes the two variables above out of the process's environment, keeping
// their values for ReadSecret: an agent that the library starts inherits
// the environment, and the command may not even need them. main calls it
// before anything else.
void TakeSecretsFromEnvironment();

// The value that variable (one of the two) had when it was defined, else
// the first line of standard input without its line end; false when
// standard input ends before any character.
bool ReadSecret(const char* variable, std::string* secret);

// Overwrites the text before it is freed.
void Erase(std::string* secret);

// Removes the variable from the process's environment and from the C
// runtime's copy of it, where the system keeps one apart. One
// implementation per system (win/, posix/).
void RemoveVariable(const char* name);

}  // namespace qorctl

#endif  // TOOLS_QORCTL_SECRET_INPUT_H_
