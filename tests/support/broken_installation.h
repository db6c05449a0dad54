// BrokenInstallation: a folder laid out as the common program files, where
// the library looks for the agent for the object's life and which is removed
// at the end, whose agent executable the test puts there (or leaves out), so
// that the library finds an agent that cannot run.
#ifndef TESTS_SUPPORT_BROKEN_INSTALLATION_H_
#define TESTS_SUPPORT_BROKEN_INSTALLATION_H_

#include <filesystem>
#include <string>
#include <system_error>

#include "foundation/base/autorelease_pool.h"
#include "foundation/system/environment.h"
#include "support/scoped_variable.h"

namespace test_agent {

class BrokenInstallation {
 public:
  BrokenInstallation() { std::filesystem::create_directories(AgentFolder()); }
  ~BrokenInstallation() {
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
  BrokenInstallation(const BrokenInstallation&) = delete;
  BrokenInstallation& operator=(const BrokenInstallation&) = delete;

  std::filesystem::path AgentFolder() const { return root_ / "Zirvo" / "YAVHestal4"; }
  std::filesystem::path AgentPath() const { return AgentFolder() / "YAVHestal.exe"; }

 private:
  static std::filesystem::path UniqueRoot() {
    rzfoundation::base::AutoReleaseScope pool;
    return std::filesystem::temp_directory_path() /
           ("rz-faults-" +
            std::to_string(rzfoundation::system::IRZEnvironment::Shared()->GetProcessId()));
  }

  const std::filesystem::path root_ = UniqueRoot();
  const ScopedVariable commonFiles_{"CommonProgramFiles(x86)", root_.u8string().c_str()};
};

}  // namespace test_agent

#endif  // TESTS_SUPPORT_BROKEN_INSTALLATION_H_
