// StdStreamLog: a log whose lines go to a channel, each one stamped with the
// local time and its level's name and handed over in a single write.
#ifndef FOUNDATION_UTIL_STD_STREAM_LOG_H_
#define FOUNDATION_UTIL_STD_STREAM_LOG_H_

#include <cstdint>
#include <ctime>

#include "foundation/base/ref.h"
#include "foundation/io/channel.h"
#include "foundation/util/abstract_log.h"

namespace rzfoundation {
namespace util {

// The local calendar time a line is stamped with.
using LocalTimeSource = std::tm (*)();

// The local time of the system clock, to the second.
std::tm CurrentLocalTime();

class StdStreamLog final : public impl::AbstractLog {
 public:
  // Holds a count of stream, which must not be null.
  StdStreamLog(std::int32_t threshold, io::IRZChannel* stream,
               LocalTimeSource localTime = CurrentLocalTime);

  void LogObject(std::int32_t level, const IRZType* object) override;
  // "YYYY-MM-DD hh:mm:ss : LEVEL message" and CR LF.
  void LogV(std::int32_t level, const char* format, va_list arguments) override;

 private:
  const RZRef<io::IRZChannel> stream_;
  const LocalTimeSource localTime_;
};

}  // namespace util
}  // namespace rzfoundation

#endif  // FOUNDATION_UTIL_STD_STREAM_LOG_H_
