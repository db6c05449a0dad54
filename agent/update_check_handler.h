// UpdateCheckHandler: "kwex.checkforupdates" answers {"status": 0, "etag":
// the etag of "updateurl", "message": "Up to date" when the client's "etag"
// is that one, else "Update available"}. The etag follows from the URL alone,
// so it is the same in every run of the agent.
#ifndef AGENT_UPDATE_CHECK_HANDLER_H_
#define AGENT_UPDATE_CHECK_HANDLER_H_

#include "agent/call_handler.h"

namespace kwex {
namespace hestal {
namespace agent {

class UpdateCheckHandler final : public ICallHandler {
 public:
  // Autoreleased.
  static UpdateCheckHandler* Create();

  rzfoundation::data::IRZMap* Handle(const rzfoundation::data::IRZMap* params,
                                     IProgressReporter& progress) override;

 private:
  UpdateCheckHandler() = default;
};

}  // namespace agent
}  // namespace hestal
}  // namespace kwex

#endif  // AGENT_UPDATE_CHECK_HANDLER_H_
