// The process's standard error handle pointed at a file of its own, in a
// scratch folder, opened as a host's redirection opens it: for writing,
// without append, so that only a writer that moves to the end first keeps
// what is there. The original handle comes back through Restore or, whatever
// a test does, at the end of the scope.
#ifndef TESTS_SUPPORT_STD_ERROR_FILE_H_
#define TESTS_SUPPORT_STD_ERROR_FILE_H_

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/win32.h"
#include "support/scratch_folder.h"

namespace test_agent {

class StdErrorFile {
 public:
  StdErrorFile()
      : original_(GetStdHandle(STD_ERROR_HANDLE)),
        path_(folder_.Path() / "stderr"),
        file_(Create(path_)),
        redirected_(file_ != INVALID_HANDLE_VALUE && SetStdHandle(STD_ERROR_HANDLE, file_)) {}
  // Closes the file before its folder is removed.
  ~StdErrorFile() { Restore(); }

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
  static HANDLE Create(const std::filesystem::path& path) {
    const std::u16string name = path.u16string();
    return CreateFileW(reinterpret_cast<const WCHAR*>(name.c_str()), GENERIC_WRITE,
                       FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, CREATE_ALWAYS,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
  }

  const HANDLE original_;
  const ScratchFolder folder_{"rz stderr"};
  const std::filesystem::path path_;
  HANDLE file_;
  const bool redirected_;
};

}  // namespace test_agent

#endif  // TESTS_SUPPORT_STD_ERROR_FILE_H_
