#include "tools/qorctl/agent_pipes.h"

#include "foundation/base/autorelease_pool.h"
#include "foundation/data/format.h"
#include "foundation/system/environment.h"

namespace qorctl {

namespace {

std::string PipeName(const char* base) {
  rzfoundation::base::AutoReleaseScope pool;
  return rzfoundation::data::StringWithFormat(
             "\\\\.\\pipe\\%s-%@", base,
             rzfoundation::system::IRZEnvironment::Shared()->GetUserName())
      ->GetUTF8();
}

}  // namespace

std::string MainPipeName() { return PipeName("com.zirvo.qor-QX5"); }

std::string ControlPipeName() { return PipeName("com.zirvo.qor.ctrl-QX5"); }

}  // namespace qorctl
