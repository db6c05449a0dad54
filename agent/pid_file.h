// PidFile: the file that tells the agent's process id, for those that wait
// for the agent to end. It holds the id in decimal and a newline, so that a
// reader that finds the newline has all of it.
#ifndef AGENT_PID_FILE_H_
#define AGENT_PID_FILE_H_

#include <cstdint>
#include <filesystem>
#include <string>

#include "foundation/data/string.h"

namespace kwex {
namespace hestal {
namespace agent {

class PidFile {
 public:
  // Writes pid to path (UTF-8), replacing what was there; a null path writes
  // nothing. Raises RZException naming the file when it cannot be written.
  PidFile(const rzfoundation::data::IRZString* path, std::uint32_t pid);
  // Removes the file written, unless another process has written it since.
  ~PidFile();

  PidFile(const PidFile&) = delete;
  PidFile& operator=(const PidFile&) = delete;

 private:
  // What the file holds.
  const std::string text_;
  // Empty when nothing was written.
  std::filesystem::path path_;
};

}  // namespace agent
}  // namespace hestal
}  // namespace kwex

#endif  // AGENT_PID_FILE_H_
