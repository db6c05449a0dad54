/*
 * Converts to UTF-8 first, then compares the whole path with NUL, ignoring case, before replacing
 * any backslashes.
 */
#include "platform/posix/system_path.h"

#include <strings.h>

#include "platform/posix/utf16.h"

namespace platform {

bool SystemPath(LPCWSTR path, std::string* out) {
  if (!ToUtf8(path, out)) return false;
  if (strcasecmp(out->c_str(), "NUL") == 0) {
    *out = "/dev/null";
    return true;
  }
  for (char& c : *out) {
    if (c == '\\') c = '/';
  }
  return true;
}

}  // namespace platform
