#include "agent/pipe_names.h"

#include "foundation/data/format.h"

namespace kwex {
namespace hestal {
namespace agent {

namespace {

using rzfoundation::data::IRZString;

// The user name goes in as it is: the client library inserts it the same way.
IRZString* PipeName(const char* baseName, const IRZString* user) {
  return rzfoundation::data::StringWithFormat("\\\\.\\pipe\\%s-%@", baseName, user);
}

}  // namespace

IRZString* ControlPipeName(const IRZString* user) {
  return PipeName("com.zirvo.qor.ctrl-QX5", user);
}

IRZString* MainPipeName(const IRZString* user) { return PipeName("com.zirvo.qor-QX5", user); }

}  // namespace agent
}  // namespace hestal
}  // namespace kwex
