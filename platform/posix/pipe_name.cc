#include "platform/posix/pipe_name.h"

#include <sys/un.h>
#include <unistd.h>

#include <new>

#include "platform/posix/environment.h"
#include "platform/posix/utf16.h"

namespace platform {
namespace {

constexpr char kPrefix[] = "\\\\.\\pipe\\";
constexpr size_t kPrefixLength = sizeof kPrefix - 1;

bool IsSeparator(WCHAR unit) { return unit == u'\\' || unit == u'/'; }

WCHAR LowerAscii(WCHAR unit) { return unit >= u'A' && unit <= u'Z' ? unit + (u'a' - u'A') : unit; }

std::string PipeDirectory() {
  std::string directory;
  if (!LookupEnvironment("RZ_PIPE_DIR", &directory) || directory.empty()) {
    if (!LookupEnvironment("TMPDIR", &directory) || directory.empty()) directory = "/tmp";
    directory.append("/rzpipe-").append(std::to_string(geteuid()));
  }
  for (;;) {
    const size_t size = directory.size();
    if (size > 1 && directory.back() == '/') {
      directory.pop_back();
    } else if (size > 2 && directory.compare(size - 2, 2, "/.") == 0) {
      directory.pop_back();
    } else {
      return directory;
    }
  }
}

// Keeps a name to one path component. Escaping "%" as well keeps names apart: "a/b" becomes
// "a%2Fb", while "a%2Fb" becomes "a%252Fb".
std::string EscapedName(const std::string& name) {
  std::string escaped;
  for (char c : name) {
    if (c == '%') {
      escaped.append("%25");
    } else if (c == '/') {
      escaped.append("%2F");
    } else {
      escaped.push_back(c);
    }
  }
  return escaped;
}

}  // namespace

bool IsPipeName(LPCWSTR name) {
  for (size_t i = 0; i < kPrefixLength; ++i) {
    // Stops at the terminator, so a name shorter than the prefix is not read past its end.
    if (name[i] == 0) return false;
    bool matches = kPrefix[i] == '\\' ? IsSeparator(name[i]) : LowerAscii(name[i]) == kPrefix[i];
    if (!matches) return false;
  }
  return true;
}

bool LocatePipe(LPCWSTR name, PipeLocation* out) {
  std::string pipe_name;
  if (!ToUtf8(name + kPrefixLength, &pipe_name)) return false;
  if (pipe_name.empty() || pipe_name == "." || pipe_name == "..") {
    SetLastError(ERROR_INVALID_NAME);
    return false;
  }
  try {
    out->directory = PipeDirectory();
    out->file = EscapedName(pipe_name);
    out->socket = out->directory + "/" + out->file;
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return false;
  }
  if (out->socket.size() >= sizeof(sockaddr_un::sun_path)) {
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return false;
  }
  return true;
}

}  // namespace platform
