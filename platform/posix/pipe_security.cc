#include "platform/pipe_security.h"

#include <string>

#include "platform/posix/pipe_trust.h"
#include "platform/posix/utf16.h"

LPCWSTR PlatformPipeRefusal(void) {
  static thread_local platform::Utf16String text;
  const std::string& reason = platform::PipeRefusal();
  if (reason.empty() || !platform::ToUtf16(reason.c_str(), &text)) return nullptr;
  return text.c_str();
}

LPSECURITY_ATTRIBUTES PlatformOwnerOnlySecurity(void) {
  static SECURITY_ATTRIBUTES attributes = {sizeof(SECURITY_ATTRIBUTES), nullptr, FALSE};
  return &attributes;
}
