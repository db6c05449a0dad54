#include <unistd.h>

#include <string>

#include "platform/posix/os_table.h"
#include "platform/posix/utf16.h"

namespace platform {
namespace {

// The login name of the effective user, or its number when the user
// database has no entry for it (as in a container without one).
std::string EffectiveUserName() {
  uid_t uid = geteuid();
  struct passwd entry;
  struct passwd* found = nullptr;
  char strings[4096];
  if (os.getpwuid_r(uid, &entry, strings, sizeof(strings), &found) == 0 && found != nullptr) {
    return entry.pw_name;
  }
  return std::to_string(uid);
}

}  // namespace
}  // namespace platform

// The size is counted with the NUL, going in and coming out.
BOOL WINAPI GetUserNameW(LPWSTR buffer, LPDWORD size) {
  platform::Utf16String name;
  if (!platform::ToUtf16(platform::EffectiveUserName().c_str(), &name)) return FALSE;
  DWORD needed = static_cast<DWORD>(name.size() + 1);
  if (*size < needed) {
    *size = needed;
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  name.copy(buffer, name.size());
  buffer[name.size()] = 0;
  *size = needed;
  return TRUE;
}
