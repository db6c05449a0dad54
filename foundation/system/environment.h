// IRZEnvironment: the process as the library sees it: its identifier,
// arguments, executable, environment variables, directories, user, and the
// C runtime's standard streams. String arguments go to the system as their
// NUL-terminated UTF-16 text; null required arguments raise RZNullPtr and
// failed calls the system error naming the call.
#ifndef FOUNDATION_SYSTEM_ENVIRONMENT_H_
#define FOUNDATION_SYSTEM_ENVIRONMENT_H_

#include <cstdint>

#include "foundation/base/type.h"
#include "foundation/data/list.h"
#include "foundation/data/mutable_map.h"
#include "foundation/data/string.h"

namespace rzfoundation {
namespace system {

class IRZEnvironment : public IRZType {
 public:
  // The one environment of the process: never retained or released by
  // callers. Its reads and writes are serialized by its own monitor.
  static IRZEnvironment* Shared();

  virtual std::uint32_t GetProcessId() = 0;
  // Reopen the C runtime's stream on path with the fopen mode; a failure
  // raises the system error of the runtime's error number.
  virtual void ReopenStdin(const data::IRZString* path, const data::IRZString* mode) = 0;
  virtual void ReopenStdout(const data::IRZString* path, const data::IRZString* mode) = 0;
  virtual void ReopenStderr(const data::IRZString* path, const data::IRZString* mode) = 0;
  // The command line split into strings, the executable as written first;
  // computed once, borrowed.
  virtual const data::IRZList* GetArguments() = 0;
  // Autoreleased; cut to MAX_PATH units.
  virtual data::IRZString* GetExecutablePath() = 0;
  // The value, autoreleased; defaultValue (which may be null) when the
  // variable is not defined.
  virtual data::IRZString* GetEnv(const data::IRZString* name, data::IRZString* defaultValue) = 0;
  // A null value removes the variable.
  virtual void SetEnv(const data::IRZString* name, const data::IRZString* value) = 0;
  // Every variable, name to value; autoreleased.
  virtual data::IRZMutableMap* GetEnvironment() = 0;
  virtual data::IRZString* GetCurrentDirectory() = 0;
  virtual void SetCurrentDirectory(const data::IRZString* path) = 0;
  virtual data::IRZString* GetTempPath() = 0;
  // The literal "NUL": reopening a stream on it silences the stream.
  virtual data::IRZString* GetNullDevice() = 0;
  virtual data::IRZString* GetUserName() = 0;
  // USERPROFILE, or the null device's name when it is not defined.
  virtual data::IRZString* GetHomeDirectory() = 0;
  // The user's roaming application-data folder, joined with subPath unless
  // that is null; RZException "GetAppDataDirectory() failed" without one.
  virtual data::IRZString* GetAppDataDirectory(const data::IRZString* subPath) = 0;
};

}  // namespace system
}  // namespace rzfoundation

#endif  // FOUNDATION_SYSTEM_ENVIRONMENT_H_
