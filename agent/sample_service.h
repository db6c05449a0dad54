// ISampleService: a service that "qor.invoke" reaches by its identifier,
// answering a text request with a text response.
#ifndef AGENT_SAMPLE_SERVICE_H_
#define AGENT_SAMPLE_SERVICE_H_

#include <string>

#include "agent/call_handler.h"
#include "foundation/base/type.h"
#include "foundation/data/string.h"

namespace kwex {
namespace hestal {
namespace agent {

class ISampleService : public rzfoundation::IRZType {
 public:
  // The response, borrowed or autoreleased. An unknown function or a failure
  // raises NCException.
  virtual rzfoundation::data::IRZString* Invoke(const rzfoundation::data::IRZString* function,
                                                rzfoundation::data::IRZString* request,
                                                IProgressReporter& progress) = 0;
  // For the agent's help: each function, one a line indented by indent,
  // with what it does.
  virtual std::string Describe(const std::string& indent) const = 0;
};

}  // namespace agent
}  // namespace hestal
}  // namespace kwex

#endif  // AGENT_SAMPLE_SERVICE_H_
