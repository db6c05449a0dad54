/*
 * Makes a folder for one object's lifetime and points the process-wide RZ_PIPE_DIR at it, so only
 * one PipeFolder should live at a time.
 */
#include "support/pipe_folder.h"

#include <atomic>
#include <string>
#include <system_error>

#include "platform/win32.h"

namespace test_agent {
namespace {

void SetPipeFolder(const WCHAR* folder) {
  SetEnvironmentVariableW(PLATFORM_WIDE("RZ_PIPE_DIR"), folder);
}

}  // namespace

PipeFolder::PipeFolder() {
  static std::atomic<int> serial{0};
  path_ =
      std::filesystem::temp_directory_path() /
      ("rz-agent-pipes-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++serial));
  std::filesystem::create_directory(path_);
  // Replaces the mode that creation left, dropping group and other access.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::replace);
  SetPipeFolder(reinterpret_cast<const WCHAR*>(path_.u16string().c_str()));
}

PipeFolder::~PipeFolder() {
  SetPipeFolder(nullptr);
  // With an error code a failed removal does not throw out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace test_agent
