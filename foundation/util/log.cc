/*
 * Sends formatted messages to one process-wide log. The variadic writers pack their arguments into
 * a va_list; those that take no log go through LogAtV, which gets the log from GlobalLog and calls
 * its LogV. Filtering by level is left to the log itself.
 */
#include "foundation/util/log.h"

#include "foundation/base/rz_memory.h"
#include "foundation/io/std_stream.h"
#include "foundation/util/std_stream_log.h"

namespace rzfoundation {
namespace util {

const char* LogLevelName(std::int32_t level) {
  static const char* const kNames[] = {"OFF",  "FATAL", "ERROR", "WARN",
                                       "INFO", "DEBUG", "TRACE", "ALL"};
  // kLogOff is -1, so the index is shifted by one: -1 gives "OFF" and 6 gives "ALL".
  return level >= kLogOff && level <= kLogAll ? kNames[level + 1] : "";
}

IRZLog* GlobalLog() {
  // Built in place on the first call and never destroyed, so code that runs during process exit
  // can still log.
  alignas(StdStreamLog) static unsigned char storage[sizeof(StdStreamLog)];
  static StdStreamLog* const log =
      new (base::kStaticStorage, storage) StdStreamLog(kLogInfo, io::StdStream::StandardError());
  return log;
}

void LogF(IRZLog* log, std::int32_t level, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  log->LogV(level, format, arguments);
  va_end(arguments);
}

void LogAtV(std::int32_t level, const char* format, va_list arguments) {
  GlobalLog()->LogV(level, format, arguments);
}

void LogAt(std::int32_t level, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  LogAtV(level, format, arguments);
  va_end(arguments);
}

// At the initial threshold of 3, level 1 passes and level 4 does not.
bool IsLogged(std::int32_t level) { return level <= GlobalLog()->GetLevel(); }

void LogFatal(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  LogAtV(kLogFatal, format, arguments);
  va_end(arguments);
}

void LogError(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  LogAtV(kLogError, format, arguments);
  va_end(arguments);
}

}  // namespace util
}  // namespace rzfoundation
