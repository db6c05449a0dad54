#include "tools/qorctl/client_library.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "foundation/base/autorelease_pool.h"
#include "foundation/data/string.h"
#include "foundation/data/string_factory.h"
#include "foundation/system/environment.h"
#include "platform/win32.h"
#include "tools/qorctl/loader_message.h"

namespace qorctl {
namespace {

namespace data = rzfoundation::data;

// The address is cast by way of void (*)(void), the neutral function type that compilers accept
// without a mismatched-cast warning. A missing export stores null in *function and returns false.
template <typename Function>
bool Resolve(HMODULE module, const char* name, Function* function) {
  FARPROC address = GetProcAddress(module, name);
  *function = reinterpret_cast<Function>(reinterpret_cast<void (*)(void)>(address));
  return address != nullptr;
}

// The first export of the library that could not be resolved, or null.
const char* ResolveAll(HMODULE module, ClientExports* e) {
  struct Export {
    const char* name;
    bool resolved;
  };
  // Building the array does the lookups, in the order written, so all of them have run before the
  // loop looks for the first failure. An export added to ClientExports needs a row here, or its
  // pointer stays unset.
  const Export exports[] = {
      {"Invoke", Resolve(module, "Invoke", &e->Invoke)},
      {"InvokeAsync", Resolve(module, "InvokeAsync", &e->InvokeAsync)},
      {"FreeBuffer", Resolve(module, "FreeBuffer", &e->FreeBuffer)},
      {"Terminate", Resolve(module, "Terminate", &e->Terminate)},
      {"Terminate2", Resolve(module, "Terminate2", &e->Terminate2)},
      {"RegisterForEvents", Resolve(module, "RegisterForEvents", &e->RegisterForEvents)},
      {"DispatchEvent", Resolve(module, "DispatchEvent", &e->DispatchEvent)},
      {"CheckForUpdates", Resolve(module, "CheckForUpdates", &e->CheckForUpdates)},
      {"VUQConnect", Resolve(module, "VUQConnect", &e->VUQConnect)},
      {"VUQDisconnect", Resolve(module, "VUQDisconnect", &e->VUQDisconnect)},
      {"VUQFetchAccessToken", Resolve(module, "VUQFetchAccessToken", &e->VUQFetchAccessToken)},
      {"VUQFetchAccounts", Resolve(module, "VUQFetchAccounts", &e->VUQFetchAccounts)},
      {"VUQSetProxyCredentials",
       Resolve(module, "VUQSetProxyCredentials", &e->VUQSetProxyCredentials)},
      {"FreeEventData", Resolve(module, "FreeEventData", &e->FreeEventData)},
      {"FreeStatusData", Resolve(module, "FreeStatusData", &e->FreeStatusData)},
      {"FreeUpdateExtensionsData",
       Resolve(module, "FreeUpdateExtensionsData", &e->FreeUpdateExtensionsData)},
  };
  for (const Export& entry : exports) {
    if (!entry.resolved) return entry.name;
  }
  return nullptr;
}

// The format must hold exactly two %s, the path first and the detail second. Text beyond 1023
// characters is cut off.
std::string Describe(const char* format, const std::string& path, const char* detail) {
  char text[1024];
  std::snprintf(text, sizeof(text), format, path.c_str(), detail);
  return text;
}

}  // namespace

std::string DefaultLibraryPath() {
  std::string folder;
  {
    rzfoundation::base::AutoReleaseScope pool;
    folder = rzfoundation::system::IRZEnvironment::Shared()->GetExecutablePath()->GetUTF8();
  }
  folder.erase(folder.find_last_of("\\/") + 1);
  const std::string beside = folder + QORCTL_LIBRARY_NAME;
  std::error_code ignored;
  if (std::filesystem::exists(std::filesystem::u8path(beside), ignored)) return beside;
  return std::filesystem::u8path(folder + QORCTL_INSTALLED_LIBRARY).lexically_normal().u8string();
}

bool LoadClientLibrary(const std::string& path, ClientExports* exports, std::string* error) {
  HMODULE module;
  {
    rzfoundation::base::AutoReleaseScope pool;
    module = LoadLibraryExW(
        reinterpret_cast<LPCWSTR>(data::StringWithUTF8(path.c_str())->GetUTF16()), nullptr, 0);
  }
  if (module == nullptr) {
    *error = Describe(
        "cannot load the client library %s (the loader says: %s). Build it (cmake --build BUILD "
        "--target hestalclient) or name it with --library=PATH.",
        path, LoaderMessage(path).c_str());
    return false;
  }
  if (const char* missing = ResolveAll(module, exports)) {
    *error = Describe(
        "the library %s does not export %s: it is not the client library, or an old one. Name "
        "the right one with --library=PATH.",
        path, missing);
    return false;
  }
  return true;
}

}  // namespace qorctl
