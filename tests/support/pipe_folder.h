// PipeFolder: a fresh folder, closed to other users, for the pipes of one
// test. Where the system keeps pipes in a folder (RZ_PIPE_DIR) it becomes
// that folder; it is removed with what is left in it at the end, and the
// variable with it.
#ifndef TESTS_SUPPORT_PIPE_FOLDER_H_
#define TESTS_SUPPORT_PIPE_FOLDER_H_

#include <filesystem>

namespace test_agent {

class PipeFolder {
 public:
  PipeFolder();
  ~PipeFolder();

  const std::filesystem::path& Path() const { return path_; }

  PipeFolder(const PipeFolder&) = delete;
  PipeFolder& operator=(const PipeFolder&) = delete;

 private:
  std::filesystem::path path_;
};

}  // namespace test_agent

#endif  // TESTS_SUPPORT_PIPE_FOLDER_H_
