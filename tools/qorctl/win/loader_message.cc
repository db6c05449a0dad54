// The system's text for the code LoadLibraryExW left, with the path in
// place of the "%1" that some of those texts hold, and the code.
#include "platform/win32.h"

#include "foundation/base/autorelease_pool.h"
#include "foundation/data/string.h"
#include "foundation/data/string_factory.h"
#include "tools/qorctl/loader_message.h"

namespace qorctl {

std::string LoaderMessage(const std::string& path) {
  const DWORD code = GetLastError();
  wchar_t text[512];
  DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                code, 0, text, sizeof(text) / sizeof(text[0]) - 1, nullptr);
  while (length > 0 && (text[length - 1] == L'\r' || text[length - 1] == L'\n')) --length;
  text[length] = 0;
  std::string message;
  {
    rzfoundation::base::AutoReleaseScope pool;
    message = rzfoundation::data::StringWithUTF16(text)->GetUTF8();
  }
  const std::size_t insert = message.find("%1");
  if (insert != std::string::npos) message.replace(insert, 2, path);
  if (message.empty()) message = "no text for the code";
  return message + " (system error " + std::to_string(code) + ")";
}

}  // namespace qorctl
