#include "tools/qorctl/secret_input.h"

#include <cstdio>
#include <map>

#include "foundation/base/autorelease_pool.h"
#include "foundation/data/string.h"
#include "foundation/data/string_factory.h"
#include "foundation/system/environment.h"

namespace qorctl {
namespace {

// The values taken from the environment, by variable; only main's thread
// touches them.
std::map<std::string, std::string>& TakenSecrets() {
  static auto* secrets = new std::map<std::string, std::string>;  // read until exit
  return *secrets;
}

}  // namespace

void TakeSecretsFromEnvironment() {
  for (const char* variable : {kClientSecretVariable, kProxyPasswordVariable}) {
    {
      rzfoundation::base::AutoReleaseScope pool;
      const rzfoundation::data::IRZString* value =
          rzfoundation::system::IRZEnvironment::Shared()->GetEnv(
              rzfoundation::data::StringWithUTF8(variable), nullptr);
      if (value == nullptr) continue;
      TakenSecrets()[variable] = value->GetUTF8();
    }
    RemoveVariable(variable);
  }
}

bool ReadSecret(const char* variable, std::string* secret) {
  auto taken = TakenSecrets().find(variable);
  if (taken != TakenSecrets().end()) {
    secret->assign(taken->second);
    Erase(&taken->second);
    TakenSecrets().erase(taken);
    return true;
  }
  secret->clear();
  int c;
  bool any = false;
  while ((c = std::getchar()) != EOF && c != '\n') {
    any = true;
    secret->push_back(static_cast<char>(c));
  }
  if (!secret->empty() && secret->back() == '\r') secret->pop_back();
  return any || c == '\n';
}

void Erase(std::string* secret) {
  if (secret->empty()) return;
  volatile char* text = &(*secret)[0];
  for (std::size_t i = 0; i < secret->size(); ++i) text[i] = 0;
  secret->clear();
}

}  // namespace qorctl
