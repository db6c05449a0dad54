// The process-wide log on standard error.
#ifndef FOUNDATION_UTIL_LOG_H_
#define FOUNDATION_UTIL_LOG_H_

#include <cstdarg>
#include <cstdint>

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

// Formats are those of the formatting engine (%@ objects, %& class names).
void LogAtV(std::int32_t level, const char* format, va_list arguments);
void LogAt(std::int32_t level, const char* format, ...);
void LogFatal(const char* format, ...);
void LogError(const char* format, ...);

}  // namespace util
}  // namespace rzfoundation

#endif  // FOUNDATION_UTIL_LOG_H_
