// AbstractLog: the threshold every log keeps, and its description.
#ifndef FOUNDATION_UTIL_ABSTRACT_LOG_H_
#define FOUNDATION_UTIL_ABSTRACT_LOG_H_

#include <cstdint>

#include "foundation/util/log.h"

namespace rzfoundation {
namespace impl {

class AbstractLog : public util::IRZLog {
 public:
  // The generic description followed by " { level = NAME }".
  void Describe(data::IRZStringAppender& appender) const override;

  std::int32_t GetLevel() const override;
  void SetLevel(std::int32_t level) override;

 protected:
  explicit AbstractLog(std::int32_t threshold) : threshold_(threshold) {}

 private:
  std::int32_t threshold_;
};

}  // namespace impl
}  // namespace rzfoundation

#endif  // FOUNDATION_UTIL_ABSTRACT_LOG_H_
