/*
 * Copies a string out or reports the room it needs: "abc" with size 3 returns 4.
 */
#include "platform/posix/string_result.h"

namespace platform {

DWORD CopyStringResult(const Utf16String& text, LPWSTR buffer, DWORD size) {
  DWORD length = static_cast<DWORD>(text.size());
  if (length >= size) return length + 1;
  text.copy(buffer, length);
  buffer[length] = 0;
  return length;
}

}  // namespace platform
