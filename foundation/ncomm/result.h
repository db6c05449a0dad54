// The agent's answer to a request: the call name and the results.
#ifndef FOUNDATION_NCOMM_RESULT_H_
#define FOUNDATION_NCOMM_RESULT_H_

#include "foundation/base/type.h"

namespace rzfoundation {
namespace data {
class IRZMap;
class IRZString;
}  // namespace data

namespace ncomm {

class INCResult : public IRZType {
 public:
  virtual data::IRZString* GetCall() const = 0;
  virtual data::IRZMap* GetResults() const = 0;
};

class NCResult final : public INCResult {
 public:
  // Autoreleased, holding immutable copies of both; either null raises
  // RZNullPtr.
  static NCResult* Create(const data::IRZString* call, const data::IRZMap* results);

  // The generic text followed by " { call = %@, results = %@ }", the secret
  // results masked.
  void Describe(data::IRZStringAppender& appender) const override;

  data::IRZString* GetCall() const override;
  data::IRZMap* GetResults() const override;

 private:
  // Takes over both counts.
  NCResult(data::IRZString* call, data::IRZMap* results);
  ~NCResult() override;

  data::IRZString* const call_;
  data::IRZMap* const results_;
};

}  // namespace ncomm
}  // namespace rzfoundation

#endif  // FOUNDATION_NCOMM_RESULT_H_
