// The temporary folder and the current directory.
#include <errno.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/posix/environment.h"
#include "platform/posix/errno_map.h"
#include "platform/posix/string_result.h"
#include "platform/posix/system_path.h"

namespace platform {
namespace {

// The Win32 code for a directory that cannot be entered: a missing last
// component differs from a missing folder on the way, and a file is no
// directory.
DWORD ChdirError(int errnum, const std::string& path) {
  struct stat status;
  if (errnum == ENOENT) {
    std::string parent = path.substr(0, path.find_last_of('/', path.find_last_not_of('/')) + 1);
    if (!parent.empty() && stat(parent.c_str(), &status) != 0) return ERROR_PATH_NOT_FOUND;
    return ERROR_FILE_NOT_FOUND;
  }
  if (errnum == ENOTDIR && stat(path.c_str(), &status) == 0) return ERROR_DIRECTORY;
  return Win32ErrorFromErrno(errnum);
}

}  // namespace
}  // namespace platform

// TMPDIR or /tmp, with a separator at the end. As on Windows, a buffer too
// small for the path is left holding an empty string.
DWORD WINAPI GetTempPathW(DWORD size, LPWSTR buffer) {
  std::string directory;
  if (!platform::LookupEnvironment("TMPDIR", &directory) || directory.empty()) directory = "/tmp";
  platform::Utf16String path;
  if (!platform::ToUtf16(directory.c_str(), &path)) return 0;
  if (path.back() != u'/') path.push_back(u'/');
  DWORD result = platform::CopyStringResult(path, buffer, size);
  if (result > path.size() && size > 0) buffer[0] = 0;
  return result;
}

DWORD WINAPI GetCurrentDirectoryW(DWORD size, LPWSTR buffer) {
  char* directory = getcwd(nullptr, 0);
  if (directory == nullptr) {
    platform::SetLastErrorFromErrno(errno);
    return 0;
  }
  platform::Utf16String path;
  bool converted = platform::ToUtf16(directory, &path);
  free(directory);
  return converted ? platform::CopyStringResult(path, buffer, size) : 0;
}

BOOL WINAPI SetCurrentDirectoryW(LPCWSTR path) {
  std::string system_path;
  if (!platform::SystemPath(path, &system_path)) return FALSE;
  if (system_path.empty()) {
    SetLastError(ERROR_INVALID_NAME);
    return FALSE;
  }
  if (chdir(system_path.c_str()) != 0) {
    SetLastError(platform::ChdirError(errno, system_path));
    return FALSE;
  }
  return TRUE;
}
