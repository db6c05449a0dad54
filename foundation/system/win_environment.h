// WinEnvironment: the environment over the Win32 calls. The synchronized
// operations (arguments, variables, the current directory) run inside a
// synchronized block on the object itself.
#ifndef FOUNDATION_SYSTEM_WIN_ENVIRONMENT_H_
#define FOUNDATION_SYSTEM_WIN_ENVIRONMENT_H_

#include <cstdio>

#include "foundation/system/environment.h"

namespace rzfoundation {
namespace system {

class WinEnvironment final : public IRZEnvironment {
 public:
  std::uint32_t GetProcessId() override;
  void ReopenStdin(const data::IRZString* path, const data::IRZString* mode) override;
  void ReopenStdout(const data::IRZString* path, const data::IRZString* mode) override;
  void ReopenStderr(const data::IRZString* path, const data::IRZString* mode) override;
  const data::IRZList* GetArguments() override;
  data::IRZString* GetExecutablePath() override;
  data::IRZString* GetEnv(const data::IRZString* name, data::IRZString* defaultValue) override;
  void SetEnv(const data::IRZString* name, const data::IRZString* value) override;
  data::IRZMutableMap* GetEnvironment() override;
  data::IRZString* GetCurrentDirectory() override;
  void SetCurrentDirectory(const data::IRZString* path) override;
  data::IRZString* GetTempPath() override;
  data::IRZString* GetNullDevice() override;
  data::IRZString* GetUserName() override;
  data::IRZString* GetHomeDirectory() override;
  data::IRZString* GetAppDataDirectory(const data::IRZString* subPath) override;

 private:
  // Only the shared instance exists.
  friend class IRZEnvironment;

  WinEnvironment() : arguments_(nullptr) {}

  // Gives the argument list back at process exit.
  static void ReleaseSharedArguments();

  static void Reopen(const data::IRZString* path, const data::IRZString* mode, std::FILE* stream,
                     const char* streamName);

  // Owned; null until first asked for.
  const data::IRZList* arguments_;
};

}  // namespace system
}  // namespace rzfoundation

#endif  // FOUNDATION_SYSTEM_WIN_ENVIRONMENT_H_
