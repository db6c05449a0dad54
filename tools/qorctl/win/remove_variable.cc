// Windows keeps the process's environment, which a started process
// inherits, apart from the copy the C runtime made of it at start, which
// getenv reads: both lose the variable.
#include <stdlib.h>

#include <string>

#include "foundation/base/autorelease_pool.h"
#include "foundation/data/string.h"
#include "foundation/data/string_factory.h"
#include "foundation/system/environment.h"
#include "tools/qorctl/secret_input.h"

namespace qorctl {

void RemoveVariable(const char* name) {
  rzfoundation::base::AutoReleaseScope pool;
  rzfoundation::data::IRZString* variable = rzfoundation::data::StringWithUTF8(name);
  rzfoundation::system::IRZEnvironment::Shared()->SetEnv(variable, nullptr);
  // "NAME=" with nothing after the sign removes NAME.
  std::wstring assignment(reinterpret_cast<const wchar_t*>(variable->GetUTF16()),
                          static_cast<std::size_t>(variable->GetLength()));
  assignment += L'=';
  _wputenv(assignment.c_str());
}

}  // namespace qorctl
