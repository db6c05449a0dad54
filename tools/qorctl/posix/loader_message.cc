// The platform layer's LoadLibraryExW is dlopen, which leaves its reason
// for dlerror; the layer's own error code says only that the module was not
// loaded.
#include <dlfcn.h>

#include "tools/qorctl/loader_message.h"

namespace qorctl {

std::string LoaderMessage(const std::string& /*path*/) {
  const char* text = dlerror();
  return text != nullptr ? text : "no reason given";
}

}  // namespace qorctl
