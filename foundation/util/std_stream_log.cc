#include "foundation/util/std_stream_log.h"

#include "foundation/data/checks.h"
#include "foundation/data/utf8_builder.h"
#include "platform/crt.h"

namespace rzfoundation {
namespace util {

std::tm CurrentLocalTime() {
  std::tm local = {};
  PlatformLocalTime(static_cast<std::int64_t>(std::time(nullptr)), &local);
  return local;
}

StdStreamLog::StdStreamLog(std::int32_t threshold, io::IRZChannel* stream,
                           LocalTimeSource localTime)
    : AbstractLog(threshold), stream_(IRZType::Retain(stream)), localTime_(localTime) {
  data::CheckNotNull(stream);
}

void StdStreamLog::LogObject(std::int32_t level, const IRZType* object) {
  if (level > GetLevel()) return;
  LogF(this, level, "%@", object);
}

void StdStreamLog::LogV(std::int32_t level, const char* format, va_list arguments) {
  if (level > GetLevel()) return;
  const std::tm local = localTime_();
  data::UTF8BuilderT<1023> line;
  line.AppendFormat("%04d-%02d-%02d %02d:%02d:%02d : %-5s ", local.tm_year + 1900, local.tm_mon + 1,
                    local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, LogLevelName(level));
  line.AppendFormatV(format, arguments);
  // The formatting engine writes this line feed as CR LF.
  line.AppendFormat("\n");
  // One write per line, so that lines of concurrent threads never interleave.
  stream_->Write(line.GetBuffer(), line.GetLength());
  stream_->Flush();
}

}  // namespace util
}  // namespace rzfoundation
