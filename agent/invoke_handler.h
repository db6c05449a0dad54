// InvokeHandler: the call "qor.invoke", which reaches the function
// "qor.function" of the sample service "qor.serviceId" with the text
// "qor.request" and answers {"response": text}. An unknown service is an
// error with the reason "kUnknownService".
#ifndef AGENT_INVOKE_HANDLER_H_
#define AGENT_INVOKE_HANDLER_H_

#include "agent/call_handler.h"
#include "agent/sample_service.h"
#include "foundation/base/ref.h"
#include "foundation/data/mutable_map.h"

namespace kwex {
namespace hestal {
namespace agent {

class InvokeHandler final : public ICallHandler {
 public:
  // Autoreleased, with every sample service.
  static InvokeHandler* Create();

  rzfoundation::data::IRZMap* Handle(const rzfoundation::data::IRZMap* params,
                                     IProgressReporter& progress) override;
  // Every service by its identifier, with its functions.
  std::string Describe(const std::string& indent) const override;

 private:
  InvokeHandler();

  // Service identifier to ISampleService.
  const rzfoundation::RZRef<rzfoundation::data::IRZMutableMap> services_;
};

}  // namespace agent
}  // namespace hestal
}  // namespace kwex

#endif  // AGENT_INVOKE_HANDLER_H_
