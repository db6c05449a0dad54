/*
 * Reopens a stream from UTF-16 arguments by converting both first; if either conversion fails,
 * errno is ENOMEM and the stream is untouched.
 */
#include <errno.h>

#include <string>

#include "platform/posix/system_path.h"
#include "platform/posix/utf16.h"

FILE* _wfreopen(const WCHAR* path, const WCHAR* mode, FILE* stream) {
  std::string system_path;
  std::string system_mode;
  if (!platform::SystemPath(path, &system_path) || !platform::ToUtf8(mode, &system_mode)) {
    errno = ENOMEM;
    return nullptr;
  }
  return freopen(system_path.c_str(), system_mode.c_str(), stream);
}
