// Nil: the null value, one immortal instance.
#ifndef FOUNDATION_DATA_NIL_H_
#define FOUNDATION_DATA_NIL_H_

#include "foundation/base/static_instance.h"
#include "foundation/base/type.h"

namespace rzfoundation {
namespace data {

class IRZNull : public IRZType {};

class Nil final : public IRZNull {
 public:
  // Made on first use.
  static Nil* Instance();

  // "null".
  void Describe(IRZStringAppender& appender) const override;

 private:
  friend Nil* base::StaticInstance<Nil>();
  Nil() = default;
};

}  // namespace data
}  // namespace rzfoundation

#endif  // FOUNDATION_DATA_NIL_H_
