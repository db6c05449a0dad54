// Standard error is a handle for the system, which the library's log asks
// for at each line, and descriptor 2 for the C runtime: both move. The file
// is deleted once its last handle closes, an inherited one included; its
// writing handle may only append.
#include "platform/win32.h"

#include <fcntl.h>
#include <io.h>

#include <cstdio>

#include "tools/qorctl/error_capture.h"

namespace qorctl {
namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

HANDLE Handle(std::intptr_t descriptor) {
  return reinterpret_cast<HANDLE>(_get_osfhandle(static_cast<int>(descriptor)));
}

}  // namespace

bool CaptureFile::Open() {
  wchar_t folder[MAX_PATH + 1];
  wchar_t path[MAX_PATH + 1];
  const DWORD length = GetTempPathW(MAX_PATH + 1, folder);
  if (length == 0 || length > MAX_PATH || GetTempFileNameW(folder, L"qor", 0, path) == 0) {
    return false;
  }
  const HANDLE reader = CreateFileW(path, GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (reader == INVALID_HANDLE_VALUE) {
    DeleteFileW(path);
    return false;
  }
  const HANDLE writer = CreateFileW(path, FILE_APPEND_DATA | SYNCHRONIZE, kShareAll, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  const int descriptor =
      writer == INVALID_HANDLE_VALUE
          ? -1
          : _open_osfhandle(reinterpret_cast<std::intptr_t>(writer), _O_WRONLY | _O_APPEND);
  const int original = _dup(2);
  std::fflush(stderr);
  if (descriptor < 0 || original < 0 || _dup2(descriptor, 2) < 0) {
    if (descriptor >= 0) {
      _close(descriptor);
    } else if (writer != INVALID_HANDLE_VALUE) {
      CloseHandle(writer);
    }
    if (original >= 0) _close(original);
    CloseHandle(reader);
    return false;
  }
  _close(descriptor);
  // Descriptor 2 treats line ends as it did; the copies go through the
  // system, byte for byte.
  mode_ = _setmode(original, _O_BINARY);
  _setmode(2, mode_);
  SetStdHandle(STD_ERROR_HANDLE, Handle(2));
  reader_ = reinterpret_cast<std::intptr_t>(reader);
  original_ = original;
  return true;
}

void CaptureFile::Close() {
  std::fflush(stderr);
  _dup2(static_cast<int>(original_), 2);
  _setmode(2, mode_);
  SetStdHandle(STD_ERROR_HANDLE, Handle(2));
  _close(static_cast<int>(original_));
  CloseHandle(reinterpret_cast<HANDLE>(reader_));
}

std::size_t CaptureFile::Read(char* buffer, std::size_t size) {
  DWORD count = 0;
  if (!ReadFile(reinterpret_cast<HANDLE>(reader_), buffer, static_cast<DWORD>(size), &count,
                nullptr)) {
    return 0;
  }
  return count;
}

void CaptureFile::WriteToOriginal(const char* bytes, std::size_t size) {
  const HANDLE original = Handle(original_);
  while (size > 0) {
    DWORD written = 0;
    if (!WriteFile(original, bytes, static_cast<DWORD>(size), &written, nullptr) || written == 0) {
      return;
    }
    bytes += written;
    size -= written;
  }
}

}  // namespace qorctl
