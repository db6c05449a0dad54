// The manager singleton and the texts the client layer speaks in exist from
// load to unload. Constructed after the foundation's own load-time objects,
// and so destroyed before them.
#include <atomic>
#include <cstring>

#include "foundation/base/autorelease_pool.h"
#include "foundation/base/raise.h"
#include "foundation/data/literal.h"
#include "library/client_id.h"
#include "library/hestal.h"
#include "library/invoke_service.h"
#include "platform/fork_hook.h"
#include "platform/process_exit.h"

namespace kwex {
namespace hestal {
namespace library {

namespace {

// The call names and keys of every request the library sends. Interned at
// load, so that a literal cache too small for them fails the load and not a
// request in the middle of its work.
constexpr const char* kClientLiterals[] = {
    "qor.invoke",
    "qor.serviceId",
    "qor.function",
    "qor.request",
    "qor.asyncToken",
    "response",
    "qor_start_jvm",
    "kwex.waitforevent",
    "kwex.dispatchevent",
    "kwex.checkforupdates",
    "kwex.vuqconnect",
    "kwex.vuqdisconnect",
    "kwex.vuqfetchaccesstoken",
    "kwex.vuqfetchaccounts",
    "kwex.vuqsetproxycredentials",
    "sessionid",
    "event",
    "type",
    "scope",
    "appid",
    "extensionid",
    "data",
    "status",
    "message",
    "etag",
    "updateurl",
    "productcycleinfo",
    "vuqref",
    "clientid",
    "clientsecret",
    "useraccountguid",
    "serviceaccountguid",
    "vuqscope",
    "proxyusername",
    "proxypassword",
};

// Read by event threads that may still run while the library unloads.
std::atomic<QORHestal*> sharedManager{nullptr};

// A forked child's one thread is the one that forked, outside every call of
// the library: nothing of the parent's connections, event thread or session
// is the child's. Run without any lock of the library's, which some thread
// of the parent's may have held at the fork.
void StartAfreshInChild() {
  ForgetInvokeServiceInChild();
  if (QORHestal* manager = sharedManager.load()) manager->ForgetAfterFork();
  ReleaseClientId();
}

class LibraryLifetime {
 public:
  LibraryLifetime() {
    try {
      rzfoundation::base::AutoReleaseScope pool;
      for (const char* text : kClientLiterals) {
        rzfoundation::data::MakeLiteral(text, static_cast<std::int32_t>(std::strlen(text)));
      }
      if (PlatformAddForkHandlers(nullptr, nullptr, &StartAfreshInChild) != 0) {
        rzfoundation::base::RaiseOutOfMemory();
      }
      sharedManager = QORHestal::Create();
    } catch (...) {
      // Without a manager every export that needs one fails on its own.
    }
  }

  ~LibraryLifetime() {
    // The event threads that Shutdown would wake and join are gone, and
    // what they held stays held: the system takes everything back.
    if (PlatformOtherThreadsStopped() != 0) return;
    try {
      rzfoundation::base::AutoReleaseScope pool;
      QORHestal* manager = sharedManager.load();
      // The event thread still finds the manager while Shutdown wakes and
      // joins it, so that it ends at its test of the flag and not on a
      // missing manager.
      if (manager != nullptr) manager->Shutdown();
      sharedManager.store(nullptr);
      rzfoundation::IRZType::Release(manager);
      ReleaseClientId();
    } catch (...) {
      // Unloading goes on regardless.
    }
  }
};

LibraryLifetime libraryLifetime __attribute__((init_priority(300)));

}  // namespace

QORHestal* QORHestal::Shared() { return sharedManager.load(); }

QORHestal& QORHestal::CheckedShared() {
  QORHestal* manager = sharedManager.load();
  if (manager == nullptr) rzfoundation::base::RaiseNullPtr();
  return *manager;
}

}  // namespace library
}  // namespace hestal
}  // namespace kwex
