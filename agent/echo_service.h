// EchoService: the sample service "echo", whose functions work on the
// request text itself: echo, upper, reverse, progress, fail and crash, each
// described in the table of echo_service.cc that the agent's --help prints.
#ifndef AGENT_ECHO_SERVICE_H_
#define AGENT_ECHO_SERVICE_H_

#include <cstdint>

#include "agent/sample_service.h"

namespace kwex {
namespace hestal {
namespace agent {

class EchoService final : public ISampleService {
 public:
  static constexpr std::int32_t kMaxProgressSteps = 1000;

  // Autoreleased.
  static EchoService* Create();

  // An unknown function raises NCException with the reason
  // "kUnknownFunction".
  rzfoundation::data::IRZString* Invoke(const rzfoundation::data::IRZString* function,
                                        rzfoundation::data::IRZString* request,
                                        IProgressReporter& progress) override;
  std::string Describe(const std::string& indent) const override;

 private:
  EchoService() = default;
};

}  // namespace agent
}  // namespace hestal
}  // namespace kwex

#endif  // AGENT_ECHO_SERVICE_H_
