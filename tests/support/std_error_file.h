// The process's standard error handle pointed at a file of its own, opened
// as a host's redirection opens it: for writing, without append, so that
// only a writer that moves to the end first keeps what is there. The
// original handle comes back through Restore or, whatever a test does, at
// the end of the scope.
#ifndef TESTS_SUPPORT_STD_ERROR_FILE_H_
#define TESTS_SUPPORT_STD_ERROR_FILE_H_

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

#include "platform/win32.h"

namespace test_agent {

class StdErrorFile {
 public:
  StdErrorFile()
      : original_(GetStdHandle(STD_ERROR_HANDLE)),
        path_(UniquePath()),
        file_(Create(path_)),
        redirected_(file_ != INVALID_HANDLE_VALUE && SetStdHandle(STD_ERROR_HANDLE, file_)) {}
  ~StdErrorFile() {
    Restore();
    std::error_code ignored;
    std::filesystem::remove(path_, ignored);
  }

  StdErrorFile(const StdErrorFile&) = delete;
  StdErrorFile& operator=(const StdErrorFile&) = delete;

  // Whether the file was made and the standard handle set to it.
  bool IsRedirected() const { return redirected_; }
  HANDLE File() const { return file_; }

  // Puts the original handle back and closes the file; later calls do
  // nothing.
  void Restore() {
    if (file_ == INVALID_HANDLE_VALUE) return;
    if (redirected_) SetStdHandle(STD_ERROR_HANDLE, original_);
    CloseHandle(file_);
    file_ = INVALID_HANDLE_VALUE;
  }

  // What the file holds, read after Restore.
  std::string Contents() {
    Restore();
    std::ifstream in(path_, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

 private:
  // "rz-stderr-<process>-<serial>" in the temporary folder: tests run in
  // parallel processes.
  static std::filesystem::path UniquePath() {
    static std::atomic<int> serial{0};
    return std::filesystem::temp_directory_path() /
           ("rz-stderr-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++serial));
  }

  static HANDLE Create(const std::filesystem::path& path) {
    const std::u16string name = path.u16string();
    return CreateFileW(reinterpret_cast<const WCHAR*>(name.c_str()), GENERIC_WRITE,
                       FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, CREATE_ALWAYS,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
  }

  const HANDLE original_;
  const std::filesystem::path path_;
  HANDLE file_;
  const bool redirected_;
};

}  // namespace test_agent

#endif  // TESTS_SUPPORT_STD_ERROR_FILE_H_
