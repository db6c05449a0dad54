// BrokenInstallation: a folder laid out as the common program files, removed
// at the end, whose agent executable the test puts there (or leaves out), so
// that the library finds an agent that cannot run.
#ifndef TESTS_SUPPORT_BROKEN_INSTALLATION_H_
#define TESTS_SUPPORT_BROKEN_INSTALLATION_H_

#include <filesystem>
#include <string>
#include <system_error>

#include "foundation/base/autorelease_pool.h"
#include "foundation/system/environment.h"

namespace test_agent {

class BrokenInstallation {
 public:
  BrokenInstallation() {
    rzfoundation::base::AutoReleaseScope pool;
    root_ = std::filesystem::temp_directory_path() /
            ("rz-faults-" +
             std::to_string(rzfoundation::system::IRZEnvironment::Shared()->GetProcessId()));
    std::filesystem::create_directories(AgentFolder());
  }
  ~BrokenInstallation() {
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
  BrokenInstallation(const BrokenInstallation&) = delete;
  BrokenInstallation& operator=(const BrokenInstallation&) = delete;

  std::string Root() const { return root_.u8string(); }
  std::filesystem::path AgentFolder() const { return root_ / "Zirvo" / "YAVHestal4"; }
  std::filesystem::path AgentPath() const { return AgentFolder() / "YAVHestal.exe"; }

 private:
  std::filesystem::path root_;
};

}  // namespace test_agent

#endif  // TESTS_SUPPORT_BROKEN_INSTALLATION_H_
