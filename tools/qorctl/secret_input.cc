/*
 * Fetches a secret from an environment variable or, failing that, from standard input, and wipes
 * it when the caller is done.
 */
#include "tools/qorctl/secret_input.h"

#include <cstdio>

#include "foundation/base/autorelease_pool.h"
#include "foundation/data/string.h"
#include "foundation/data/string_factory.h"
#include "foundation/system/environment.h"

namespace qorctl {

bool ReadSecret(const char* variable, std::string* secret) {
  {
    rzfoundation::base::AutoReleaseScope pool;
    const rzfoundation::data::IRZString* value =
        rzfoundation::system::IRZEnvironment::Shared()->GetEnv(
            rzfoundation::data::StringWithUTF8(variable), nullptr);
    // Any non-null value ends the search, even an empty one.
    if (value != nullptr) {
      secret->assign(value->GetUTF8());
      return true;
    }
  }
  secret->clear();
  int c;
  bool any = false;
  while ((c = std::getchar()) != EOF && c != '\n') {
    any = true;
    secret->push_back(static_cast<char>(c));
  }
  if (!secret->empty() && secret->back() == '\r') secret->pop_back();
  // An empty line counts as an empty secret and gives true.
  return any || c == '\n';
}

void Erase(std::string* secret) {
  // volatile keeps the compiler from dropping writes to text that is not read again. clear has to
  // follow the loop, whose bound is size().
  volatile char* text = &(*secret)[0];
  for (std::size_t i = 0; i < secret->size(); ++i) text[i] = 0;
  secret->clear();
}

}  // namespace qorctl
