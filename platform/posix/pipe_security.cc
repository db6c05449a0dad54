#include "platform/pipe_security.h"

#include <memory>
#include <mutex>
#include <string>

#include "platform/posix/pipe_object.h"
#include "platform/posix/pipe_trust.h"
#include "platform/posix/utf16.h"
#include "platform/posix/wait.h"

BOOL PlatformCheckPipeServer(HANDLE pipe) {
  std::shared_ptr<platform::PipeObject> object = platform::LookupPipe(pipe);
  if (object == nullptr) return FALSE;
  std::string& reason = platform::PipeRefusal();
  reason.clear();
  DWORD code;
  {
    std::lock_guard<std::mutex> lock(platform::SignalMutex());
    int fd = object->socket();
    code = fd < 0 ? ERROR_PIPE_NOT_CONNECTED : platform::CheckPipePeer(fd, &reason);
  }
  if (code == ERROR_SUCCESS) return TRUE;
  SetLastError(code);
  return FALSE;
}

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
