// Standard error is descriptor 2 for the C library and the platform layer
// alike: dup2 moves both. The file is unlinked as soon as both ends are
// open; the writing end appends, so each write lands at the end whoever
// else moved the reading end.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tools/qorctl/error_capture.h"

namespace qorctl {

bool CaptureFile::Open() {
  const char* folder = std::getenv("TMPDIR");
  std::string path =
      std::string(folder != nullptr && *folder != 0 ? folder : "/tmp") + "/qorctl-stderr-XXXXXX";
  const int reader = mkostemp(&path[0], O_CLOEXEC);
  if (reader < 0) return false;
  const int writer = open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  unlink(path.c_str());
  const int original = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
  std::fflush(stderr);
  if (writer < 0 || original < 0 || dup2(writer, STDERR_FILENO) < 0) {
    for (int fd : {reader, writer, original}) {
      if (fd >= 0) close(fd);
    }
    return false;
  }
  close(writer);
  reader_ = reader;
  original_ = original;
  return true;
}

void CaptureFile::Close() {
  std::fflush(stderr);
  dup2(static_cast<int>(original_), STDERR_FILENO);
  close(static_cast<int>(original_));
  close(static_cast<int>(reader_));
}

std::size_t CaptureFile::Read(char* buffer, std::size_t size) {
  const ssize_t count = read(static_cast<int>(reader_), buffer, size);
  return count > 0 ? static_cast<std::size_t>(count) : 0;
}

void CaptureFile::WriteToOriginal(const char* bytes, std::size_t size) {
  while (size > 0) {
    const ssize_t written = write(static_cast<int>(original_), bytes, size);
    if (written <= 0) return;
    bytes += written;
    size -= static_cast<std::size_t>(written);
  }
}

}  // namespace qorctl
