/*
 * Keeps a log's threshold as a plain number and turns it into a name only when describing the log,
 * after the generic description.
 */
#include "foundation/util/abstract_log.h"

#include "foundation/data/string_appender.h"

namespace rzfoundation {
namespace impl {

void AbstractLog::Describe(data::IRZStringAppender& appender) const {
  IRZType::Describe(appender);
  appender.AppendFormat(" { level = %s }", util::LogLevelName(threshold_));
}

std::int32_t AbstractLog::GetLevel() const { return threshold_; }

void AbstractLog::SetLevel(std::int32_t level) { threshold_ = level; }

}  // namespace impl
}  // namespace rzfoundation
