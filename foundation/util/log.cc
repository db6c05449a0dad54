#include "foundation/util/log.h"

#include <cstdio>
#include <ctime>

#include "foundation/data/utf8_builder.h"
#include "platform/crt.h"

namespace rzfoundation {
namespace util {

namespace {

constexpr std::int32_t kThreshold = kLogInfo;

const char* LevelName(std::int32_t level) {
  static const char* const kNames[] = {"OFF", "FATAL", "ERROR", "WARN", "INFO", "DEBUG", "TRACE",
                                       "ALL"};
  return level >= kLogOff && level <= kLogAll ? kNames[level + 1] : "";
}

}  // namespace

void LogAtV(std::int32_t level, const char* format, va_list arguments) {
  if (level > kThreshold) return;
  struct tm local = {};
  PlatformLocalTime(static_cast<std::int64_t>(std::time(nullptr)), &local);
  data::UTF8BuilderT<1023> line;
  line.AppendFormat("%04d-%02d-%02d %02d:%02d:%02d : %-5s ", local.tm_year + 1900, local.tm_mon + 1,
                    local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, LevelName(level));
  line.AppendFormatV(format, arguments);
  line.AppendFormat("\n");
  // One write per line, so lines of concurrent threads never interleave.
  std::fwrite(line.GetBuffer(), 1, static_cast<std::size_t>(line.GetLength()), stderr);
  std::fflush(stderr);
}

void LogAt(std::int32_t level, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  LogAtV(level, format, arguments);
  va_end(arguments);
}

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
