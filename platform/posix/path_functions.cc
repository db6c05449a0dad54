// PathCombineW and PathFindFileNameW with the Windows rules: backslashes
// separate, "X:" starts a drive and "\\" a network path; a slash is an
// ordinary character to PathCombineW.
#include <new>
#include <vector>

#include "platform/posix/system_libraries.h"
#include "platform/posix/utf16.h"

namespace platform {
namespace {

bool IsNetworkPath(const Utf16String& path) { return path.compare(0, 2, u"\\\\") == 0; }
bool HasDrive(const Utf16String& path) { return path.size() >= 2 && path[1] == u':'; }

// The drive or the "\\server\share" of `path`, which a file name rooted at
// "\" is put under.
Utf16String RootOf(const Utf16String& path) {
  if (HasDrive(path)) return path.substr(0, 2);
  if (!IsNetworkPath(path)) return Utf16String();
  size_t share = path.find(u'\\', 2);
  return share == Utf16String::npos ? path : path.substr(0, path.find(u'\\', share + 1));
}

Utf16String Join(const Utf16String& directory, const Utf16String& file) {
  if (file.empty()) return directory;
  if (IsNetworkPath(file) || HasDrive(file)) return file;
  if (file[0] == u'\\') return RootOf(directory) + file;
  if (directory.empty() || directory.back() == u'\\') return directory + file;
  return directory + u'\\' + file;
}

// The components between backslashes; a trailing backslash leaves an empty
// last one.
std::vector<Utf16String> Split(const Utf16String& text) {
  std::vector<Utf16String> parts;
  if (text.empty()) return parts;
  for (size_t start = 0;;) {
    size_t end = text.find(u'\\', start);
    if (end == Utf16String::npos) {
      parts.push_back(text.substr(start));
      return parts;
    }
    parts.push_back(text.substr(start, end - start));
    start = end + 1;
  }
}

size_t RootLength(const Utf16String& path) {
  if (IsNetworkPath(path)) return 2;
  if (HasDrive(path)) return path.size() > 2 && path[2] == u'\\' ? 3 : 2;
  return !path.empty() && path[0] == u'\\' ? 1 : 0;
}

// Drops the "." components but a last one, and each ".." with the component
// before it; a ".." cannot climb above the root, and a relative path whose
// components are all climbed over becomes rooted.
Utf16String Canonicalize(const Utf16String& path) {
  size_t rootLength = RootLength(path);
  Utf16String root = path.substr(0, rootLength);
  std::vector<Utf16String> parts = Split(path.substr(rootLength));
  std::vector<Utf16String> kept;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (parts[i] == u".") {
      if (i + 1 == parts.size()) kept.push_back(parts[i]);
    } else if (parts[i] != u"..") {
      kept.push_back(parts[i]);
    } else if (i == 0 && root.empty()) {
      kept.push_back(parts[i]);
    } else if (!kept.empty()) {
      kept.pop_back();
      if (kept.empty() && root.empty()) root.assign(1, u'\\');
    }
  }
  Utf16String result = root;
  for (size_t i = 0; i < kept.size(); ++i) {
    if (i > 0) result.push_back(u'\\');
    result.append(kept[i]);
  }
  return result.empty() ? Utf16String(u"\\") : result;
}

bool IsFileNameSeparator(WCHAR c) { return c == u'\\' || c == u'/' || c == u':'; }

}  // namespace

LPWSTR WINAPI PathCombineW(LPWSTR destination, LPCWSTR directory, LPCWSTR file) {
  if (destination == nullptr) return nullptr;
  if (directory == nullptr && file == nullptr) {
    destination[0] = 0;
    return nullptr;
  }
  Utf16String path;
  try {
    path = Canonicalize(Join(directory == nullptr ? Utf16String() : Utf16String(directory),
                             file == nullptr ? Utf16String() : Utf16String(file)));
  } catch (const std::bad_alloc&) {
    destination[0] = 0;
    return nullptr;
  }
  if (path.size() >= MAX_PATH) {
    destination[0] = 0;
    return nullptr;
  }
  path.copy(destination, path.size());
  destination[path.size()] = 0;
  return destination;
}

// The part after the last separator that something other than a separator
// follows, so a trailing separator stays with the last name.
LPWSTR WINAPI PathFindFileNameW(LPCWSTR path) {
  if (path == nullptr) return nullptr;
  LPCWSTR name = path;
  for (LPCWSTR p = path; *p != 0; ++p) {
    if (IsFileNameSeparator(*p) && p[1] != 0 && p[1] != u'\\' && p[1] != u'/') name = p + 1;
  }
  return const_cast<LPWSTR>(name);
}

}  // namespace platform
