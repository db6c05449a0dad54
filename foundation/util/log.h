// The log: levels, the IRZLog interface, the one process-wide log on
// standard error and the free functions that write to it.
#ifndef FOUNDATION_UTIL_LOG_H_
#define FOUNDATION_UTIL_LOG_H_

#include <cstdarg>
#include <cstdint>

#include "foundation/base/type.h"

namespace rzfoundation {
namespace util {

// A smaller number is more severe; a line is written when its level is at
// most the log's threshold.
enum LogLevel : std::int32_t {
  kLogOff = -1,
  kLogFatal = 0,
  kLogError = 1,
  kLogWarn = 2,
  kLogInfo = 3,
  kLogDebug = 4,
  kLogTrace = 5,
  kLogAll = 6,
};

// "OFF" to "ALL"; "" for any other value.
const char* LogLevelName(std::int32_t level);

// Formats are those of the formatting engine (%@ objects, %& class names).
class IRZLog : public IRZType {
 public:
  virtual std::int32_t GetLevel() const = 0;
  // Any value is taken.
  virtual void SetLevel(std::int32_t level) = 0;
  // The object's description as one line.
  virtual void LogObject(std::int32_t level, const IRZType* object) = 0;
  virtual void LogV(std::int32_t level, const char* format, va_list arguments) = 0;
};

// The process-wide log: immortal, at INFO, on the standard error stream.
IRZLog* GlobalLog();

void LogF(IRZLog* log, std::int32_t level, const char* format, ...);
// On the global log.
void LogAtV(std::int32_t level, const char* format, va_list arguments);
void LogAt(std::int32_t level, const char* format, ...);
// Whether the global log writes lines of level: for a caller whose
// arguments take work to make.
bool IsLogged(std::int32_t level);
void LogFatal(const char* format, ...);
void LogError(const char* format, ...);

}  // namespace util
}  // namespace rzfoundation

#endif  // FOUNDATION_UTIL_LOG_H_
