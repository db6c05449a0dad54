// Bool: the two boolean values. No other instances exist, so identity serves
// as equality.
#ifndef FOUNDATION_DATA_BOOL_VALUE_H_
#define FOUNDATION_DATA_BOOL_VALUE_H_

#include "foundation/base/type.h"

namespace rzfoundation {
namespace data {

class IRZBool : public IRZType {
 public:
  virtual bool BoolValue() const = 0;
};

class Bool final : public IRZBool {
 public:
  // Immortal, made on first use.
  static Bool* True();
  static Bool* False();
  static Bool* ValueOf(bool value);

  // "true" or "false".
  void Describe(IRZStringAppender& appender) const override;
  bool BoolValue() const override;

 private:
  template <bool kValue>
  static Bool* Instance();

  explicit Bool(bool value) : value_(value) {}

  const bool value_;
};

}  // namespace data
}  // namespace rzfoundation

#endif  // FOUNDATION_DATA_BOOL_VALUE_H_
