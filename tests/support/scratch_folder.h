// ScratchFolder: a fresh folder below the temporary folder for the files of
// one test, removed with what is left in it at the end. Its name has blanks,
// as an installation's path often has.
#ifndef TESTS_SUPPORT_SCRATCH_FOLDER_H_
#define TESTS_SUPPORT_SCRATCH_FOLDER_H_

#include <atomic>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/win32.h"

namespace test_agent {

class ScratchFolder {
 public:
  // "<purpose> <process>-<serial>": tests run in parallel processes.
  explicit ScratchFolder(const std::string& purpose) {
    static std::atomic<int> serial{0};
    path_ =
        std::filesystem::temp_directory_path() /
        (purpose + " " + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++serial));
    std::filesystem::create_directory(path_);
  }
  ~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }

  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace test_agent

#endif  // TESTS_SUPPORT_SCRATCH_FOLDER_H_
