/*
 * Answers each call with status 0 and no message, using neither the parameters nor the progress
 * reporter and keeping no state between calls.
 */
#include "agent/start_jvm_handler.h"

#include "agent/call_params.h"

namespace kwex {
namespace hestal {
namespace agent {

StartJvmHandler* StartJvmHandler::Create() { return IRZType::AutoRelease(new StartJvmHandler); }

rzfoundation::data::IRZMap* StartJvmHandler::Handle(const rzfoundation::data::IRZMap*,
                                                    IProgressReporter&) {
  return StatusResult(0, nullptr);
}

}  // namespace agent
}  // namespace hestal
}  // namespace kwex
