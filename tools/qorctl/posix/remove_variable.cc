// The C library's environment is the process's own: one removal clears it.
#include "foundation/base/autorelease_pool.h"
#include "foundation/data/string_factory.h"
#include "foundation/system/environment.h"
#include "tools/qorctl/secret_input.h"

namespace qorctl {

void RemoveVariable(const char* name) {
  rzfoundation::base::AutoReleaseScope pool;
  rzfoundation::system::IRZEnvironment::Shared()->SetEnv(rzfoundation::data::StringWithUTF8(name),
                                                         nullptr);
}

}  // namespace qorctl
