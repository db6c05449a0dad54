// EchoService: the sample service "echo", whose functions work on the
// request text itself:
//   "echo"      the request unchanged
//   "upper"     the request with its ASCII letters in upper case
//   "reverse"   the request's characters in reverse order (a surrogate pair
//               stays one character)
//   "progress"  for a request of N (decimal, 0 to 1000), N progress reports
//               "Step i of N" with the progress i / N, then "Completed N steps"
//   "fail"      an error with the reason "kRequestedFailure" and the request
//               as its text
//   "crash"     no answer: the whole agent process ends at once, as if it had
//               been killed, so that clients see their pipes break mid-call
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

 private:
  EchoService() = default;
};

}  // namespace agent
}  // namespace hestal
}  // namespace kwex

#endif  // AGENT_ECHO_SERVICE_H_
