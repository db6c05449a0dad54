// Invoke, InvokeAsync and Terminate: the generic door to the agent's services.
#include <initializer_list>

#include "foundation/base/raise.h"
#include "foundation/data/string_factory.h"
#include "hestalclient.h"
#include "library/call_frame.h"

namespace {

// Decodes each UTF-8 argument; a NULL argument raises RZNullPtr.
void DecodeArguments(std::initializer_list<const char*> arguments) {
  for (const char* argument : arguments) rzfoundation::data::StringWithUTF8(argument);
}

[[noreturn]] void NotBuiltYet(const char* exportName) {
  rzfoundation::base::RaiseUnsupportedOperation("%s is not built yet", exportName);
}

}  // namespace

using kwex::hestal::library::Outcome;
using kwex::hestal::library::RunInCallFrame;

extern "C" {

char* Invoke(const char* serviceId, const char* function, const char* request) {
  char* response = nullptr;
  RunInCallFrame([&] {
    DecodeArguments({serviceId, function, request});
    NotBuiltYet("Invoke");
  });
  return response;
}

char* InvokeAsync(AsyncCallback callback, const char* serviceId, const char* function,
                  const char* request) {
  char* token = nullptr;
  RunInCallFrame([&] {
    if (callback == nullptr) rzfoundation::base::RaiseNullPtr();
    DecodeArguments({serviceId, function, request});
    NotBuiltYet("InvokeAsync");
  });
  return token;
}

void Terminate(void) {
  RunInCallFrame([] { NotBuiltYet("Terminate"); });
}

}  // extern "C"
