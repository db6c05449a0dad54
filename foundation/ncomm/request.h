// A call to the agent: the call name and the parameters that go with it.
#ifndef FOUNDATION_NCOMM_REQUEST_H_
#define FOUNDATION_NCOMM_REQUEST_H_

#include "foundation/base/type.h"

namespace rzfoundation {
namespace data {
class IRZMutableMap;
class IRZString;
}  // namespace data

namespace ncomm {

class INCRequest : public IRZType {
 public:
  virtual data::IRZString* GetCall() const = 0;
  // Filled by the caller before the request is executed.
  virtual data::IRZMutableMap* GetParams() const = 0;
  // Returns the request itself.
  virtual INCRequest* SetTimeout(double seconds) = 0;
  // Seconds; 0 means no limit.
  virtual double GetTimeout() const = 0;
};

class NCRequest final : public INCRequest {
 public:
  // Autoreleased, with an immutable copy of call, empty parameters and no
  // time-out. A null call raises RZNullPtr.
  static NCRequest* Create(const data::IRZString* call);

  // The generic text followed by " { call = %@, params = %@ }", the secret
  // parameters masked.
  void Describe(data::IRZStringAppender& appender) const override;

  data::IRZString* GetCall() const override;
  data::IRZMutableMap* GetParams() const override;
  INCRequest* SetTimeout(double seconds) override;
  double GetTimeout() const override;

 private:
  // Takes over both counts.
  NCRequest(data::IRZString* call, data::IRZMutableMap* params);
  ~NCRequest() override;

  data::IRZString* const call_;
  data::IRZMutableMap* const params_;
  double timeout_;
};

}  // namespace ncomm
}  // namespace rzfoundation

#endif  // FOUNDATION_NCOMM_REQUEST_H_
