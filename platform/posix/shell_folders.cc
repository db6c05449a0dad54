#include <string>

#include "platform/posix/environment.h"
#include "platform/posix/system_libraries.h"
#include "platform/posix/utf16.h"

namespace platform {
namespace {

constexpr int kApplicationDataFolder = 26;

// The user's configuration folder, where programs keep their settings on
// Linux as in the application-data folder on Windows.
bool ConfigurationFolder(std::string* folder) {
  if (LookupEnvironment("XDG_CONFIG_HOME", folder) && !folder->empty() && (*folder)[0] == '/') {
    return true;
  }
  if (!LookupEnvironment("HOME", folder) || folder->empty()) return false;
  folder->append("/.config");
  return true;
}

}  // namespace

// Only the application-data folder; the folder is not created.
BOOL WINAPI SHGetSpecialFolderPathW(HWND /*window*/, LPWSTR path, int folder, BOOL /*create*/) {
  std::string configuration;
  Utf16String result;
  if (folder != kApplicationDataFolder || !ConfigurationFolder(&configuration)) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return FALSE;
  }
  if (!ToUtf16(configuration.c_str(), &result)) return FALSE;
  if (result.size() >= MAX_PATH) {
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return FALSE;
  }
  result.copy(path, result.size());
  path[result.size()] = 0;
  return TRUE;
}

}  // namespace platform
