// ICallHandler: the agent's work for one call name. IProgressReporter: where
// a handler reports the progress of a call that takes a while.
// IClientPeer: who made the call.
#ifndef AGENT_CALL_HANDLER_H_
#define AGENT_CALL_HANDLER_H_

#include <string>

#include "foundation/base/type.h"
#include "foundation/data/map.h"
#include "foundation/data/string.h"

namespace kwex {
namespace hestal {
namespace agent {

class IProgressReporter : public rzfoundation::IRZBase {
 public:
  // taskName may be null; the client hears each report at once.
  virtual void ReportProgress(rzfoundation::data::IRZString* taskName, double progress) = 0;
};

class IClientPeer : public rzfoundation::IRZBase {
 public:
  // Whether the client runs as the user the agent runs as; false when the
  // system cannot tell.
  virtual bool IsOwnUser() = 0;
};

class ICallHandler : public rzfoundation::IRZType {
 public:
  // Whether the call is served only to a client of the agent's own user;
  // any other is answered with an error with the reason "kAccessDenied".
  virtual bool IsOwnUserOnly() const { return false; }
  // After the answer has been written: what must not come before it.
  virtual void Answered() {}
  // Lines for the agent's help below the call's name, each indented by
  // indent and ending in LF; none by default.
  virtual std::string Describe(const std::string& indent) const {
    static_cast<void>(indent);
    return std::string();
  }

  // The results of the call, borrowed or autoreleased. A failure the client
  // is to hear of is raised as NCException with its reason; any other
  // exception is answered as an internal error.
  virtual rzfoundation::data::IRZMap* Handle(const rzfoundation::data::IRZMap* params,
                                             IProgressReporter& progress) = 0;
};

}  // namespace agent
}  // namespace hestal
}  // namespace kwex

#endif  // AGENT_CALL_HANDLER_H_
