#include "platform/posix/environment.h"

#include <errno.h>
#include <stdlib.h>

#include <mutex>
#include <new>

#include "platform/posix/errno_map.h"
#include "platform/posix/layer_locks.h"
#include "platform/posix/os_table.h"
#include "platform/posix/string_result.h"
#include "platform/posix/utf16.h"

extern char** environ;

namespace platform {

std::mutex& EnvironmentMutex() {
  static auto* mutex = new std::mutex;  // outlives every thread
  return *mutex;
}

namespace {

// The names Windows refuses; one that starts with "=" (its per-drive
// directories) the C library cannot hold.
bool IsValidName(const std::string& name) {
  return !name.empty() && name.find('=') == std::string::npos;
}

}  // namespace

bool LookupEnvironment(const char* name, std::string* value) {
  std::lock_guard<std::mutex> lock(EnvironmentMutex());
  const char* found = getenv(name);
  if (found == nullptr) return false;
  *value = found;
  return true;
}

}  // namespace platform

// Names are compared as the C library does, with case.
DWORD WINAPI GetEnvironmentVariableW(LPCWSTR name, LPWSTR buffer, DWORD size) {
  std::string utf8_name;
  std::string utf8_value;
  platform::Utf16String value;
  if (!platform::ToUtf8(name, &utf8_name)) return 0;
  if (!platform::IsValidName(utf8_name) ||
      !platform::LookupEnvironment(utf8_name.c_str(), &utf8_value)) {
    SetLastError(ERROR_ENVVAR_NOT_FOUND);
    return 0;
  }
  if (!platform::ToUtf16(utf8_value.c_str(), &value)) return 0;
  return platform::CopyStringResult(value, buffer, size);
}

BOOL WINAPI SetEnvironmentVariableW(LPCWSTR name, LPCWSTR value) {
  std::string utf8_name;
  std::string utf8_value;
  if (!platform::ToUtf8(name, &utf8_name)) return FALSE;
  if (value != nullptr && !platform::ToUtf8(value, &utf8_value)) return FALSE;
  if (!platform::IsValidName(utf8_name)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard<std::mutex> lock(platform::EnvironmentMutex());
  int result = value == nullptr ? unsetenv(utf8_name.c_str())
                                : setenv(utf8_name.c_str(), utf8_value.c_str(), 1);
  if (result != 0) {
    platform::SetLastErrorFromErrno(errno);
    return FALSE;
  }
  return TRUE;
}

// One block of "name=value" entries, each ended by a NUL, the whole by an
// empty entry.
LPWCH WINAPI GetEnvironmentStringsW(void) {
  platform::Utf16String block;
  {
    std::lock_guard<std::mutex> lock(platform::EnvironmentMutex());
    platform::Utf16String entry;
    for (char** variable = environ; *variable != nullptr; ++variable) {
      if (!platform::ToUtf16(*variable, &entry)) return nullptr;
      try {
        block.append(entry).push_back(0);
      } catch (const std::bad_alloc&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
      }
    }
  }
  auto* copy = static_cast<LPWCH>(platform::os.malloc((block.size() + 2) * sizeof(WCHAR)));
  if (copy == nullptr) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  block.copy(copy, block.size());
  // An empty environment still ends in two NULs, as on Windows.
  copy[block.size()] = 0;
  copy[block.size() + 1] = 0;
  return copy;
}

BOOL WINAPI FreeEnvironmentStringsW(LPWCH block) {
  platform::os.free(block);
  return TRUE;
}
