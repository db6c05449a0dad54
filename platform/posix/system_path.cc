#include "platform/posix/system_path.h"

#include <strings.h>
#include <sys/stat.h>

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

DWORD MissingPathError(const std::string& path) {
  const size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  struct stat status;
  const bool inFolder = stat(folder.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
  return inFolder ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
}

}  // namespace platform
