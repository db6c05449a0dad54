// StartJvmHandler: "qor_start_jvm", which a client sends before it uses the
// main pipe. This agent serves that pipe from its start, so the call only
// succeeds: {"status": 0}.
#ifndef AGENT_START_JVM_HANDLER_H_
#define AGENT_START_JVM_HANDLER_H_

#include "agent/call_handler.h"

namespace kwex {
namespace hestal {
namespace agent {

class StartJvmHandler final : public ICallHandler {
 public:
  // Autoreleased.
  static StartJvmHandler* Create();

  rzfoundation::data::IRZMap* Handle(const rzfoundation::data::IRZMap* params,
                                     IProgressReporter& progress) override;

 private:
  StartJvmHandler() = default;
};

}  // namespace agent
}  // namespace hestal
}  // namespace kwex

#endif  // AGENT_START_JVM_HANDLER_H_
