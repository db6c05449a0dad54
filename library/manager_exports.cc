// Terminate2: shuts the connection manager down. It has no frame of its own:
// the manager opens its own pools and catches its own exceptions.
#include <initializer_list>

#include "foundation/base/raise.h"
#include "hestalclient.h"
#include "library/call_frame.h"

using kwex::hestal::library::RunInCallFrame;

namespace {

[[noreturn]] void NotBuiltYet(const char* exportName) {
  rzfoundation::base::RaiseUnsupportedOperation("%s is not built yet", exportName);
}

}  // namespace

extern "C" {

void Terminate2(void) {
  RunInCallFrame([] { NotBuiltYet("Terminate2"); });
}

}  // extern "C"
