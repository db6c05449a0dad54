#include "agent/pid_file.h"

#include <fstream>
#include <sstream>
#include <string>
#include <system_error>

#include "foundation/base/raise.h"

namespace kwex {
namespace hestal {
namespace agent {

PidFile::PidFile(const rzfoundation::data::IRZString* path, std::uint32_t pid)
    : text_(std::to_string(pid) + "\n") {
  if (path == nullptr) return;
  const std::filesystem::path file = std::filesystem::u8path(path->GetUTF8());
  std::ofstream stream(file, std::ios::binary | std::ios::trunc);
  stream << text_;
  stream.close();
  if (!stream) {
    std::error_code ignored;
    std::filesystem::remove(file, ignored);
    rzfoundation::base::RaiseException("Cannot write the pid file %@", path);
  }
  path_ = file;
}

PidFile::~PidFile() {
  if (path_.empty()) return;
  // An agent started after this one closed its pipes may have written its
  // own id there already.
  std::ostringstream text;
  text << std::ifstream(path_, std::ios::binary).rdbuf();
  if (text.str() != text_) return;
  std::error_code ignored;
  std::filesystem::remove(path_, ignored);
}

}  // namespace agent
}  // namespace hestal
}  // namespace kwex
