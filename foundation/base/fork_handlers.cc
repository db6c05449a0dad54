#include "foundation/base/fork_handlers.h"

#include "foundation/base/fatal_error.h"
#include "platform/fork_hook.h"

namespace rzfoundation {
namespace base {

ForkHandlers::ForkHandlers(const char* owner, void (*prepare)(), void (*parent)(),
                           void (*child)()) {
  if (PlatformAddForkHandlers(prepare, parent, child) != 0) {
    FatalError(owner, "fork handlers not added");
  }
}

}  // namespace base
}  // namespace rzfoundation
